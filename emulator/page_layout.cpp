#include "emulator/page_layout.h"

#include <string>

namespace emulator {

void checkPlacement(const Stock& stock, const Placement& placement) {
  if (placement.start < 1 || placement.start > stock.labelsPerPage()) {
    throw PlacementError("the start label " + std::to_string(placement.start) + " is not on a page of " + stock.name +
                         ", which holds " + std::to_string(stock.labelsPerPage()) +
                         (stock.labelsPerPage() == 1 ? " label" : " labels"));
  }
}

PageLayout::PageLayout(const Stock& stock, const Placement& placement, PageSink sink)
    : sink_(std::move(sink)), perPage_(stock.labelsPerPage()), firstLabel_(placement.start - 1) {
  checkPlacement(stock, placement);
}

PageLayout::Spot PageLayout::spotOf(std::int64_t y) const {
  if (marked_) return {markLabel_, markTop_};
  // A feed back above the stream's start (ESC j) stays on the first label.
  const std::int64_t inches = y < 0 ? 0 : y / kFeedUnitsPerInch;
  return {firstLabel_ + inches, inches * kFeedUnitsPerInch};
}

void PageLayout::handOut(Page&& page) {
  if (page.labels.empty()) {
    ++blanksDue_;
    return;
  }
  for (; blanksDue_ > 0; --blanksDue_) {
    sink_(Page{page.number - blanksDue_, {}});
    ++pagesOut_;
  }
  sink_(std::move(page));
  ++pagesOut_;
}

void PageLayout::finishBefore(std::int64_t page) {
  while (firstOpen_ < page) {
    if (open_.empty()) {
      // Pages the head went past without opening: blank.
      blanksDue_ += page - firstOpen_;
      firstOpen_ = page;
      break;
    }
    Page done = std::move(open_.front());
    open_.pop_front();
    ++firstOpen_;
    handOut(std::move(done));
  }
}

LabelText* PageLayout::labelFor(std::int64_t label) {
  const std::int64_t page = label / perPage_;
  // A feed back onto a page already out (ESC j) prints nothing.
  if (page < firstOpen_) return nullptr;
  while (firstOpen_ + static_cast<std::int64_t>(open_.size()) <= page) {
    open_.push_back(Page{firstOpen_ + static_cast<std::int64_t>(open_.size()), {}});
  }
  std::vector<LabelText>& labels = open_[static_cast<std::size_t>(page - firstOpen_)].labels;
  const int slot = static_cast<int>(label % perPage_);
  for (auto it = labels.rbegin(); it != labels.rend(); ++it) {
    if (it->slot == slot) return &*it;
  }
  labels.push_back(LabelText{slot, label - firstLabel_ + 1, {}, {}});
  return &labels.back();
}

void PageLayout::glyph(const Glyph& glyph) {
  const Spot spot = spotOf(glyph.y);
  if (glyph.y < spot.top) return;  // fed back above the label's top
  finishBefore(spot.label / perPage_);
  LabelText* label = labelFor(spot.label);
  if (label == nullptr) return;
  lastInked_ = spot.label;
  ++inked_;
  Glyph local = glyph;
  local.y = glyph.y - spot.top;
  label->glyphs.push_back(local);
}

void PageLayout::image(BitImage&& image) {
  const Spot spot = spotOf(image.y);
  if (image.y < spot.top) return;
  finishBefore(spot.label / perPage_);
  LabelText* label = labelFor(spot.label);
  if (label == nullptr) return;
  lastInked_ = spot.label;
  ++inked_;
  image.y -= spot.top;
  label->images.push_back(std::move(image));
}

void PageLayout::labelStart(std::int64_t headY) {
  const Spot here = spotOf(headY);
  const bool untouched = headY == here.top && lastInked_ != here.label;
  marked_ = true;
  markLabel_ = untouched ? here.label : here.label + 1;
  markTop_ = headY;
  finishBefore(markLabel_ / perPage_);
}

void PageLayout::headAt(std::int64_t headY) { finishBefore(spotOf(headY).label / perPage_); }

void PageLayout::cut() {
  for (Page& page : open_) {
    if (page.labels.empty()) continue;
    Page out{page.number, std::move(page.labels)};
    page.labels.clear();
    handOut(std::move(out));
  }
  blanksDue_ = 0;
}

void PageLayout::finish() {
  while (!open_.empty()) {
    Page done = std::move(open_.front());
    open_.pop_front();
    ++firstOpen_;
    handOut(std::move(done));
  }
  blanksDue_ = 0;
  if (pagesOut_ == 0) {
    sink_(Page{0, {}});
    ++pagesOut_;
  }
}

std::vector<Page> PageLayout::openPages() const {
  std::vector<Page> pages;
  std::int64_t lastWithText = -1;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (!open_[i].labels.empty()) lastWithText = static_cast<std::int64_t>(i);
  }
  if (lastWithText < 0) return pages;
  for (std::int64_t b = blanksDue_; b > 0; --b) pages.push_back(Page{open_.front().number - b, {}});
  for (std::int64_t i = 0; i <= lastWithText; ++i) pages.push_back(open_[static_cast<std::size_t>(i)]);
  return pages;
}

}  // namespace emulator
