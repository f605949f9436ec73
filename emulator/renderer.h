#pragma once
// Pictures of the printed pages: PDF (every page, the text kept as text that can be selected
// and searched) and PNG (one page, in grey at a given resolution). Drawn with cairo; the
// glyphs come from a monospace TrueType face found through fontconfig and are stretched across
// so that each one's advance is the pitch it was printed at.

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/label_fit.h"
#include "emulator/page_layout.h"
#include "emulator/stock.h"
#include "emulator/zpl_writer.h"

namespace emulator {

// The face could not be found or loaded, or the output could not be written.
class RenderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes the output as it is made; false when it cannot be written, which ends the rendering
// with a RenderError.
using Sink = std::function<bool(const unsigned char* data, std::size_t size)>;

struct RenderOptions {
  // The edges of the labels drawn in grey, and a red corner on each label whose text was
  // fitted: for a preview, not for printing on real stock.
  bool outlines = false;
  FitMode fit = FitMode::kNarrow;
  // What the document information's keywords say of the stock and the printer's margins
  // where they came from a queue or were set ("stock dymo-99010, from ..."); empty: nothing.
  std::string about;
};

inline constexpr const char* kDefaultFace = "DejaVu Sans Mono";
inline constexpr double kLowestDpi = 10;
inline constexpr double kHighestDpi = 2400;

class Renderer {
 public:
  // Finds and loads the regular, bold, oblique and bold oblique styles of the family.
  explicit Renderer(const std::string& family = kDefaultFace);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A PDF of the pages, each the size of the stock's page; at least one page must be given.
  // The labels whose text was fitted, in order.
  std::vector<FitReport> writePdf(const Stock& stock, const Placement& placement, std::span<const Page> pages,
                                  const Sink& sink, const RenderOptions& options = {}) const;
  // A PNG of one page at `dpi` pixels an inch, black on white.
  std::vector<FitReport> writePng(const Stock& stock, const Placement& placement, const Page& page, double dpi,
                                  const Sink& sink, const RenderOptions& options = {}) const;
  // ZPL of one page: a format for each label on it, in the order printed, the label's own
  // rectangle at the printhead's dots (a dot black where the drawing covers half of it).
  std::vector<FitReport> writeZpl(const Stock& stock, const Placement& placement, const Page& page,
                                  ZplResolution resolution, const Sink& sink, const RenderOptions& options = {}) const;

 // The loaded faces (defined with the drawing, in renderer.cpp).
  struct Faces;

 private:
  std::unique_ptr<Faces> faces_;
  friend class PdfDocument;
};

// A PDF written page by page as the pages come: each page goes to the sink when drawn, and
// nothing of it is kept. The document information's subject says how many labels were
// narrowed, wrapped and cut.
class PdfDocument {
 public:
  // The renderer must outlive the document.
  PdfDocument(const Renderer& renderer, const Stock& stock, const Placement& placement, Sink sink,
              const RenderOptions& options = {});
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Draws the page; the labels on it whose text was fitted.
  std::vector<FitReport> add(const Page& page);
  // Ends the file; throws RenderError when it could not be written.
  void finish();
  // "30 labels, 2 narrowed, 1 wrapped, none cut", as the document information holds it.
  std::string summary() const;

 private:
  const Renderer& renderer_;
  const Stock& stock_;
  const Placement& placement_;
  Sink sink_;
  RenderOptions options_;
  struct Surface;
  std::unique_ptr<Surface> surface_;
  FitCounts counts_;
};

}  // namespace emulator
