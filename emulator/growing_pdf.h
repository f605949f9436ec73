#pragma once
// The PDF file of the pdf: port: it holds every page printed since the program started, is
// replaced whole at each print job's end (a reader sees the old file or the new one, never half
// of one), and costs each job what that job printed.
//
// The finished pages are drawn once, as the printer hands them out, into one PDF document kept
// open on an unnamed file beside the port's file. At a job's end a child process (a copy of
// this one, the open document included) copies the bytes written so far into a new file beside
// the port's, draws the pages still open (a partial sheet) after them, finishes that copy of the
// document and renames it over the port's file; the document here goes on unfinished.
//
// Only a regular file is replaced so (host::placementOf): where a device, a FIFO or a folder
// stands at the port's file name, a job's end fails and leaves it as it is. Written in place, a
// pipe's reader or a device would get every earlier page again at each job's end.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "emulator/page_layout.h"
#include "emulator/renderer.h"

namespace emulator {

class GrowingPdf {
 public:
  // A failure: the errno that caused it and what failed, in the program's words.
  struct Failure {
    int error = 0;
    std::string message;
  };

  // The stock, placement and renderer must outlive it.
  GrowingPdf(std::string path, const Renderer& renderer, const Stock& stock, const Placement& placement,
             const RenderOptions& options);
  ~GrowingPdf();
  GrowingPdf(const GrowingPdf&) = delete;
  GrowingPdf& operator=(const GrowingPdf&) = delete;

  // Draws a finished page; the labels on it whose text was fitted.
  std::vector<FitReport> add(const Page& page);
  // Puts a file of every page so far, and then the open ones, in the port's file's place.
  std::optional<Failure> publish(const std::vector<Page>& open);

 private:
  struct Body;
  // The unnamed file and the document on it, made at the first page or publication.
  bool ensureDocument();
  // Whether what stands at the port's file name is no regular file, which is never replaced.
  bool refusesItsPlace() const;
  // The failure that says so.
  std::string notAFile() const;
  std::string path_;
  const Renderer& renderer_;
  const Stock& stock_;
  const Placement& placement_;
  RenderOptions options_;
  std::unique_ptr<Body> body_;
};

}  // namespace emulator
