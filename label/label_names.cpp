#include "label/label_names.h"

#include "console/answer_parsing.h"
#include "console/directory.h"

namespace label {

namespace {

using console::DiskName;
using console::Text;

Text trimmedNameField(const DiskName& name) {
  Text typed(name.name.begin(), name.name.end());
  typed.erase(typed.find_last_not_of(' ') + 1);
  return typed;
}

}  // namespace

std::optional<LabelName> labelNamed(const Text& typed) {
  const console::NameConversion conversion = console::convertName(labelFileText(typed));
  if (conversion.status != console::NameConversion::Status::Ok) return std::nullopt;
  const DiskName& disk = conversion.name;
  if (disk.isDevice() || disk.drive != 0) return std::nullopt;
  if (Text(disk.extension.begin(), disk.extension.end()) != Text(kLabelExtension + 1)) return std::nullopt;
  LabelName name{disk, trimmedNameField(disk), console::hostName(disk)};
  // A colon left in the name field would name a drive or a device once typed again; a "/"
  // would reach into another folder.
  if (name.typed.empty() || name.typed.find(':') != Text::npos || !console::isPlainHostName(name.host)) {
    return std::nullopt;
  }
  return name;
}

bool typeableName(const Text& name) {
  const std::optional<Text> typed = console::parseText(name);
  return typed && *typed == name;
}

std::vector<LabelName> labelFilesIn(console::Disk& disk) {
  std::vector<LabelName> names;
  for (const DiskName& found : console::matchingNames(disk, kLabelFilePattern)) {
    if (std::optional<LabelName> name = labelNamed(Text(found.name.begin(), found.name.end()))) {
      names.push_back(std::move(*name));
    }
  }
  return names;
}

}  // namespace label
