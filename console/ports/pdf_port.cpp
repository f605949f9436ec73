#include "console/ports/pdf_port.h"

namespace console {

PdfPrinterPort::PdfPrinterPort(std::unique_ptr<RenderHelper> helper, std::unique_ptr<DocumentOutlet> outlet,
                               OutletQuestions questions)
    : helper_(std::move(helper)), outlet_(std::move(outlet)), questions_(questions) {}

PdfPrinterPort::~PdfPrinterPort() {
  if (finished_) return;
  // Nothing may end the program from here.
  setWaitWatch(nullptr);
  finishJob(true);
}

void PdfPrinterPort::setWaitWatch(WaitWatch* watch) {
  watch_ = watch;
  helper_->setWaitWatch(watch);
  if (outlet_) outlet_->setWaitWatch(watch);
}

void PdfPrinterPort::answerAnEnd() {
  if (watch_ != nullptr && *watch_->endFlag() != 0) watch_->answer();
}

PortResult PdfPrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (failure_.status != 0 && !failureSeen_) {
    failureSeen_ = true;
    cause_ = failure_.message;
    return {0, failure_.status};
  }
  if (!inJob_ && outlet_) {
    if (const std::uint8_t status = prepareJob()) {
      answerAnEnd();
      return {0, status};
    }
  }
  if (labelMarked_) {
    labelMarked_ = false;
    if (const std::uint8_t status = helper_->sendLabelStart()) return {0, status};
  }
  inJob_ = true;
  // Bytes the helper took before a failure cannot be told apart from those it did not; none
  // counts as taken.
  if (const std::uint8_t status = helper_->sendBytes(bytes)) return {0, status};
  return {bytes.size(), 0};
}

std::uint8_t PdfPrinterPort::prepareJob() {
  if (questions_.stock && !stockTaken_) {
    if (const std::uint8_t status = takeStockOfMedium()) return status;
  }
  if (const std::uint8_t status = outlet_->takesJobs(helper_->pageWidth(), helper_->pageHeight())) {
    cause_ = outlet_->takeFailureCause();
    // The stock the queue's medium did not give is the reason.
    if (!unmatchedMedium_.empty()) {
      cause_ += "; no label stock is of the size of " + unmatchedMedium_ + ": set TAGWELL_STOCK";
    }
    return status;
  }
  return questions_.margins ? takeMargins() : 0;
}

// Once, before the run's first byte: the helper takes the stock of the medium loaded.
std::uint8_t PdfPrinterPort::takeStockOfMedium() {
  std::optional<render_protocol::MediumOffered> medium;
  if (const std::uint8_t status = outlet_->loadedMedium(medium)) {
    cause_ = outlet_->takeFailureCause();
    return status;
  }
  std::string stock;
  if (medium) {
    if (const std::uint8_t status = helper_->chooseStock(*medium, stock)) {
      cause_ = "tagwell-render did not take a stock for " + medium->source;
      return status;
    }
    if (stock.empty()) unmatchedMedium_ = medium->source;
  }
  stockTaken_ = true;
  return 0;
}

// The margins of the stock's page, sent when they are not those the helper has.
std::uint8_t PdfPrinterPort::takeMargins() {
  const render_protocol::PrinterMargins margins = outlet_->margins().value_or(render_protocol::PrinterMargins{});
  const render_protocol::PageSize page{helper_->pageWidth(), helper_->pageHeight()};
  if (!render_protocol::leavesRoom(margins.margins, page)) {
    cause_ = "the margins of " + margins.source + " (" + render_protocol::describeMargins(margins.margins) +
             ") leave nothing of the stock's page to print on";
    return printer_status::kIoError;
  }
  if (marginsSent_ == margins.margins) return 0;
  if (const std::uint8_t status = helper_->sendMargins(margins)) return status;
  marginsSent_ = margins.margins;
  return 0;
}

void PdfPrinterPort::endJob() {
  finishJob(false);
  answerAnEnd();
}

JobFailure PdfPrinterPort::takeJobFailure() {
  JobFailure taken = failureSeen_ ? JobFailure{} : failure_;
  failure_ = {};
  failureSeen_ = false;
  return taken;
}

JobFailure PdfPrinterPort::finish() {
  if (finished_) return {};
  // A failure of the last job end that nobody has seen yet is the one to tell.
  JobFailure last = takeJobFailure();
  finishJob(true);
  finished_ = true;
  JobFailure final = takeJobFailure();
  return final.status != 0 ? final : last;
}

void PdfPrinterPort::finishJob(bool finishing) {
  // A run that sent nothing since the last job end has nothing to write out. The end is
  // always told: the helper draws the open pages for good (the partial sheet of a cups-pdf:
  // port goes, the labels fitted on them are told), and what a failed job end left unwritten
  // is tried once more.
  if (!inJob_ && !finishing) return;
  inJob_ = false;
  labelMarked_ = false;
  RenderHelper::Answer answer = helper_->endJob(finishing);
  if (answer.cutOff) return;
  for (std::string& report : answer.reports) reports_.push_back(std::move(report));
  for (const render_protocol::Document& document : answer.documents) {
    const std::uint8_t status = outlet_ ? outlet_->print(document) : printer_status::kIoError;
    if (status != 0 && answer.status == 0) {
      answer.status = status;
      const std::string cause = outlet_ ? outlet_->takeFailureCause() : std::string();
      answer.message = "a document was not printed" + (cause.empty() ? std::string() : ": " + cause);
    }
  }
  if (answer.status != 0) {
    failure_ = {answer.status, answer.message};
    failureSeen_ = false;
  }
}

}  // namespace console
