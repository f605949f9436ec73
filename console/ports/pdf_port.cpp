#include "console/ports/pdf_port.h"

namespace console {

PdfPrinterPort::PdfPrinterPort(std::unique_ptr<RenderHelper> helper, std::unique_ptr<DocumentOutlet> outlet)
    : helper_(std::move(helper)), outlet_(std::move(outlet)) {}

PdfPrinterPort::~PdfPrinterPort() {
  // Nothing may end the program from here.
  setWaitWatch(nullptr);
  finishJob(true);
}

void PdfPrinterPort::setWaitWatch(WaitWatch* watch) {
  watch_ = watch;
  if (outlet_) outlet_->setWaitWatch(watch);
}

void PdfPrinterPort::answerAnEnd() {
  if (watch_ != nullptr && *watch_->endFlag() != 0) watch_->answer();
}

PortResult PdfPrinterPort::send(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  if (pendingStatus_ != 0) {
    const std::uint8_t status = pendingStatus_;
    pendingStatus_ = 0;
    return {0, status};
  }
  if (!inJob_ && outlet_ && !outlet_->takesJobs()) {
    answerAnEnd();
    return {0, printer_status::kTimeOut};
  }
  if (!helper_->sendBytes(bytes)) return {0, printer_status::kIoError};
  inJob_ = true;
  return {bytes.size(), 0};
}

void PdfPrinterPort::endJob() {
  finishJob(false);
  answerAnEnd();
}

void PdfPrinterPort::finishJob(bool finishing) {
  // A run that sent nothing since the last job end has nothing to write out, except at the
  // end, where the partial sheet of a cups-pdf: port is still to go.
  if (!inJob_ && !(finishing && outlet_)) return;
  inJob_ = false;
  RenderHelper::Answer answer = helper_->endJob(finishing);
  for (const RenderedDocument& document : answer.documents) {
    const std::uint8_t status = outlet_ ? outlet_->print(document) : printer_status::kIoError;
    if (status != 0 && answer.status == 0) answer.status = status;
  }
  if (answer.status != 0) pendingStatus_ = answer.status;
}

}  // namespace console
