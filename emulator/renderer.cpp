#include "emulator/renderer.h"

#include "emulator/printable_area.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string_view>
#include <vector>

#include "console/code_page.h"

namespace emulator {

namespace {

// The face's em is one printer line high (1/6 inch, 12 points), and the baseline sits three
// quarters of the way down the line, which leaves the descenders inside it.
constexpr double kEm = 1.0 / kLinesPerInch;
constexpr double kBaseline = 0.75 * kEm;
// Grey as ink coverage, which a grey picture keeps too.
constexpr double kOutlineInk = 0.4;
constexpr double kOutlineWidth = 0.006;  // inches
// The corner of a fitted label: red in a PDF, mid grey in a grey picture.
constexpr double kFittedRed[3] = {0.85, 0, 0};
constexpr double kFittedInk = 0.6;
constexpr double kFittedCorner = 0.15;  // inches along each edge
// Underline: a little below the baseline, a dot's height thick.
constexpr double kUnderlineDrop = 0.1 * kEm;
constexpr double kUnderlineWidth = 1.0 / 72;
// Double strike: the second strike a 9-pin dot's half step lower.
constexpr double kDoubleStrikeDrop = 1.0 / 144;
// The finest step of the head across, 1/240 inch: a bit image's dot is never narrower.
constexpr double kNarrowestDot = 1.0 / 240;
// A picture larger than this many pixels is refused rather than allocated.
constexpr double kLargestPicture = 400e6;

// FreeType's library lives for the whole process: cairo keeps faces made from it in caches of
// its own that outlast any one Renderer.
FT_Library freeType() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

const cairo_user_data_key_t kFaceKey{};

struct Style {
  const char* fontconfigStyle;
  int weight;
  int slant;
};
constexpr std::array<Style, 4> kStyles{{{"Book", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
                                        {"Bold", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
                                        {"Oblique", FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE},
                                        {"Bold Oblique", FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE}}};

std::size_t styleIndex(bool bold, bool italic) { return (bold ? 1 : 0) + (italic ? 2 : 0); }

// The file of the family's face in one style, as fontconfig matches it; refused unless it is
// the family asked for and monospace, as the printer's character grid needs.
std::pair<std::string, int> matchFace(const std::string& family, const Style& style) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, style.weight);
  FcPatternAddInteger(pattern, FC_SLANT, style.slant);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::pair<std::string, int> found;
  if (match != nullptr) {
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    int spacing = 0;
    int index = 0;
    const bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                    FcPatternGetString(match, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
                    FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch && spacing == FC_MONO &&
                    FcStrCmpIgnoreCase(foundFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (ok) found = {reinterpret_cast<const char*>(file), index};
    FcPatternDestroy(match);
  }
  if (found.first.empty()) {
    throw RenderError("no monospace face \"" + family + "\" (" + style.fontconfigStyle +
                      ") found through fontconfig; DejaVu Sans Mono comes with Debian's fonts-dejavu-core");
  }
  return found;
}

struct Run {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  std::string text;
};

bool sinkWrite(void* closure, const unsigned char* data, unsigned int size) {
  return (*static_cast<const Sink*>(closure))(data, size);
}

cairo_status_t cairoWrite(void* closure, const unsigned char* data, unsigned int size) {
  return sinkWrite(closure, data, size) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

struct Renderer::Faces {
  std::array<cairo_font_face_t*, 4> cairo{};
  std::array<FT_Face, 4> freeType{};
  std::array<double, 4> advance{};  // in ems
  cairo_font_options_t* options = nullptr;
  ~Faces() {
    for (cairo_font_face_t* face : cairo) {
      if (face != nullptr) cairo_font_face_destroy(face);
    }
    if (options != nullptr) cairo_font_options_destroy(options);
  }
};

Renderer::Renderer(const std::string& family) : faces_(std::make_unique<Faces>()) {
  // fontconfig and FreeType keep process-wide state that is set up once.
  static std::once_flag fontconfigReady;
  std::call_once(fontconfigReady, [] { FcInit(); });
  if (freeType() == nullptr) throw RenderError("FreeType could not be started");
  for (std::size_t i = 0; i < kStyles.size(); ++i) {
    const auto [file, index] = matchFace(family, kStyles[i]);
    FT_Face face = nullptr;
    if (FT_New_Face(freeType(), file.c_str(), index, &face) != 0 || !FT_IS_SCALABLE(face)) {
      if (face != nullptr) FT_Done_Face(face);
      throw RenderError("the face " + file + " cannot be loaded as a scalable font");
    }
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    // The FreeType face goes when cairo lets go of its own face.
    cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    faces_->cairo[i] = cairoFace;
    faces_->freeType[i] = face;
    faces_->advance[i] = static_cast<double>(face->max_advance_width) / face->units_per_EM;
  }
  // Unhinted, so that every glyph sits exactly where the printer put it.
  faces_->options = cairo_font_options_create();
  cairo_font_options_set_hint_style(faces_->options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(faces_->options, CAIRO_HINT_METRICS_OFF);
}

Renderer::~Renderer() = default;

namespace {

struct Drawing {
  const Stock& stock;
  const Placement& placement;
  const RenderOptions& options;
};

void labelPath(cairo_t* cr, double w, double h, double r) {
  r = std::min({r, w / 2, h / 2});
  if (r <= 0) {
    cairo_rectangle(cr, 0, 0, w, h);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, w - r, r, r, -std::numbers::pi / 2, 0);
  cairo_arc(cr, w - r, h - r, r, 0, std::numbers::pi / 2);
  cairo_arc(cr, r, h - r, r, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, r, r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

void drawOutlines(cairo_t* cr, const Stock& stock) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, kOutlineInk);
  cairo_set_line_width(cr, kOutlineWidth);
  for (const LabelPlace& place : stock.places) {
    cairo_save(cr);
    cairo_translate(cr, place.x, place.y);
    labelPath(cr, stock.labelWidth, stock.labelHeight, stock.corner);
    cairo_restore(cr);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// The red corner of a label whose text was fitted, at its top right as it sits on the page.
void drawFittedMark(cairo_t* cr, const Stock& stock, const LabelPlace& place) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, kFittedRed[0], kFittedRed[1], kFittedRed[2], kFittedInk);
  const double right = place.x + stock.labelWidth;
  cairo_move_to(cr, right - kFittedCorner, place.y);
  cairo_line_to(cr, right, place.y);
  cairo_line_to(cr, right, place.y + kFittedCorner);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Turns the frame so that the label's lines run across it, and clips to the label unless
// the text is to run past its edges.
void enterLabel(cairo_t* cr, const Stock& stock, const LabelPlace& place, bool clip) {
  cairo_translate(cr, place.x, place.y);
  if (clip) {
    labelPath(cr, stock.labelWidth, stock.labelHeight, stock.corner);
    cairo_clip(cr);
  }
  if (stock.rotated()) {
    cairo_translate(cr, stock.labelWidth, 0);
    cairo_rotate(cr, std::numbers::pi / 2);
  }
}

bool sameRun(const PlacedGlyph& a, const PlacedGlyph& b, double nextX) {
  const Glyph& g = *a.glyph;
  const Glyph& h = *b.glyph;
  return a.y == b.y && a.advance == b.advance && a.height == b.height && g.bold == h.bold && g.italic == h.italic &&
         g.doubleStrike == h.doubleStrike && g.doubleHeight == h.doubleHeight && std::fabs(b.x - nextX) < 1e-9;
}

// Shows the glyphs from `i` that make one run (one line, one pitch and style, side by side)
// with one font matrix; returns where the next run starts.
std::size_t showRun(cairo_t* cr, const Renderer::Faces& faces, const std::vector<PlacedGlyph>& glyphs, std::size_t i) {
  const PlacedGlyph& first = glyphs[i];
  const Glyph& style = *first.glyph;
  const std::size_t face = styleIndex(style.bold, style.italic);
  const double height = (style.doubleHeight ? 2 : 1) * first.height;
  Run run;
  double nextX = first.x;
  for (; i < glyphs.size() && sameRun(first, glyphs[i], nextX); ++i) {
    const PlacedGlyph& p = glyphs[i];
    nextX = p.x + p.advance;
    // A space has no ink; readers of the PDF see the gap. (What reaches past the label's
    // edge the fitting has left out, unless it is to be drawn there.)
    if (p.glyph->character == U' ') continue;
    const FT_UInt index = FT_Get_Char_Index(faces.freeType[face], p.glyph->character);
    const std::size_t before = run.text.size();
    console::appendUtf8(run.text, p.glyph->character);
    run.glyphs.push_back({index, p.x, p.y + kBaseline * height});
    run.clusters.push_back({static_cast<int>(run.text.size() - before), 1});
  }
  if (run.glyphs.empty()) return i;
  cairo_set_font_face(cr, faces.cairo[face]);
  cairo_set_font_options(cr, faces.options);
  // Stretched across so that the face's advance is the width printed at.
  const double stretch = first.advance / (faces.advance[face] * kEm);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, kEm * stretch, 0, 0, kEm * height, 0, 0);
  cairo_set_font_matrix(cr, &matrix);
  // With the text beside the glyphs, the PDF keeps it selectable and searchable.
  cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()), run.glyphs.data(),
                         static_cast<int>(run.glyphs.size()), run.clusters.data(),
                         static_cast<int>(run.clusters.size()), cairo_text_cluster_flags_t{});
  if (style.doubleStrike) {
    // Each dot struck twice, the second a little below: the same glyphs again as a shape
    // (not as text, which readers would see twice), a dot's height lower.
    for (cairo_glyph_t& g : run.glyphs) g.y += kDoubleStrikeDrop;
    cairo_new_path(cr);
    cairo_glyph_path(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    cairo_fill(cr);
  }
  return i;
}

void drawUnderlines(cairo_t* cr, const std::vector<PlacedGlyph>& glyphs) {
  bool any = false;
  for (const PlacedGlyph& p : glyphs) {
    if (!p.glyph->underline) continue;
    const double y = p.y + (kBaseline + kUnderlineDrop) * (p.glyph->doubleHeight ? 2 : 1) * p.height;
    cairo_rectangle(cr, p.x, y, p.advance, kUnderlineWidth);
    any = true;
  }
  if (any) cairo_fill(cr);
}

void drawImages(cairo_t* cr, const TextFrame& frame, const std::vector<BitImage>& images) {
  for (const BitImage& image : images) {
    const double columnWidth = static_cast<double>(image.columnWidth) / kUnitsPerInch;
    const double dotHeight = static_cast<double>(image.dotPitch) / kFeedUnitsPerInch;
    // A dot is as wide as a column, but no narrower than the head's finest step across.
    const double dotWidth = std::max(columnWidth, kNarrowestDot);
    const double left = frame.left + static_cast<double>(image.x) / kUnitsPerInch;
    const double top = frame.top + static_cast<double>(image.y) / kFeedUnitsPerInch;
    for (std::int64_t c = 0; c < image.columns(); ++c) {
      for (int r = 0; r < image.dots; ++r) {
        if (image.dot(c, r)) {
          cairo_rectangle(cr, left + static_cast<double>(c) * columnWidth, top + r * dotHeight, dotWidth, dotHeight);
        }
      }
    }
    cairo_fill(cr);
  }
}

// Draws one page in inches: the labels' outlines when asked, then each label's text fitted
// into it; the reports of the labels whose text was fitted.
std::vector<FitReport> drawPage(cairo_t* cr, const Renderer::Faces& faces, const Drawing& d, const Page& page) {
  std::vector<FitReport> reports;
  if (d.options.outlines) drawOutlines(cr, d.stock);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const TextFrame stockFrame = textFrame(d.stock, d.placement);
  for (const LabelText& label : page.labels) {
    const LabelPlace& place = d.stock.places[static_cast<std::size_t>(label.slot)];
    const TextFrame frame = withinPrintableArea(stockFrame, d.stock, place, d.placement.margins);
    const FittedLabel fitted = fitLabel(label, frame, d.options.fit);
    cairo_save(cr);
    enterLabel(cr, d.stock, place, fitted.clip);
    for (std::size_t i = 0; i < fitted.glyphs.size();) i = showRun(cr, faces, fitted.glyphs, i);
    drawUnderlines(cr, fitted.glyphs);
    drawImages(cr, frame, label.images);
    cairo_restore(cr);
    if (fitted.report) {
      if (d.options.outlines) drawFittedMark(cr, d.stock, place);
      reports.push_back(*fitted.report);
    }
  }
  return reports;
}

}  // namespace

struct PdfDocument::Surface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Surface() {
    if (cr != nullptr) cairo_destroy(cr);
    if (surface != nullptr) cairo_surface_destroy(surface);
  }
};

PdfDocument::PdfDocument(const Renderer& renderer, const Stock& stock, const Placement& placement, Sink sink,
                         const RenderOptions& options)
    : renderer_(renderer), stock_(stock), placement_(placement), sink_(std::move(sink)), options_(options),
      surface_(std::make_unique<Surface>()) {
  surface_->surface = cairo_pdf_surface_create_for_stream(cairoWrite, &sink_, stock.pageWidth * kPointsPerInch,
                                                          stock.pageHeight * kPointsPerInch);
  cairo_pdf_surface_set_metadata(surface_->surface, CAIRO_PDF_METADATA_CREATOR, "tagwell-render");
  if (!options.about.empty()) {
    cairo_pdf_surface_set_metadata(surface_->surface, CAIRO_PDF_METADATA_KEYWORDS, options.about.c_str());
  }
  surface_->cr = cairo_create(surface_->surface);
  cairo_scale(surface_->cr, kPointsPerInch, kPointsPerInch);
}

PdfDocument::~PdfDocument() = default;

std::vector<FitReport> PdfDocument::add(const Page& page) {
  std::vector<FitReport> reports = drawPage(surface_->cr, *renderer_.faces_, Drawing{stock_, placement_, options_}, page);
  cairo_show_page(surface_->cr);
  counts_.labels += static_cast<std::int64_t>(page.labels.size());
  for (const FitReport& r : reports) counts_.add(r);
  return reports;
}

std::string PdfDocument::summary() const { return counts_.summary(); }

void PdfDocument::finish() {
  cairo_pdf_surface_set_metadata(surface_->surface, CAIRO_PDF_METADATA_SUBJECT, summary().c_str());
  cairo_destroy(surface_->cr);
  surface_->cr = nullptr;
  cairo_surface_finish(surface_->surface);
  const cairo_status_t status = cairo_surface_status(surface_->surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw RenderError(std::string("the PDF could not be written: ") + cairo_status_to_string(status));
  }
}

std::vector<FitReport> Renderer::writePdf(const Stock& stock, const Placement& placement, std::span<const Page> pages,
                                          const Sink& sink, const RenderOptions& options) const {
  PdfDocument document(*this, stock, placement, sink, options);
  std::vector<FitReport> reports;
  for (const Page& page : pages) {
    std::vector<FitReport> more = document.add(page);
    reports.insert(reports.end(), more.begin(), more.end());
  }
  document.finish();
  return reports;
}

namespace {

void appendBig(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void appendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  appendBig(out, static_cast<std::uint32_t>(size));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  appendBig(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4))));
}

// An 8-bit grey PNG of the ink of an A8 surface: black ink on white paper, one byte a pixel,
// packed at zlib's fastest level, which keeps a 300 dpi sheet within its time goal (see
// bench_render). The ink is drawn by cairo; only this packing is done here.
std::vector<unsigned char> greyPng(cairo_surface_t* ink, double dpi) {
  const int width = cairo_image_surface_get_width(ink);
  const int height = cairo_image_surface_get_height(ink);
  const int stride = cairo_image_surface_get_stride(ink);
  const unsigned char* pixels = cairo_image_surface_get_data(ink);
  std::vector<unsigned char> rows(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) + 1));
  unsigned char* row = rows.data();
  for (int y = 0; y < height; ++y) {
    *row++ = 0;  // no filter
    const unsigned char* alpha = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) *row++ = static_cast<unsigned char>(255 - alpha[x]);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), Z_BEST_SPEED) != Z_OK) {
    throw RenderError("the PNG could not be compressed");
  }
  std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  appendBig(header, static_cast<std::uint32_t>(width));
  appendBig(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, deflate, no filter, no interlace
  appendChunk(png, "IHDR", header.data(), header.size());
  std::vector<unsigned char> physical;
  const auto perMetre = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  appendBig(physical, perMetre);
  appendBig(physical, perMetre);
  physical.push_back(1);  // the unit is the metre
  appendChunk(png, "pHYs", physical.data(), physical.size());
  appendChunk(png, "IDAT", packed.data(), packedSize);
  appendChunk(png, "IEND", nullptr, 0);
  return png;
}

}  // namespace

namespace {

// The ink of a page drawn at `dpi` pixels an inch, one byte a pixel; the caller destroys it.
cairo_surface_t* drawnInk(const Renderer::Faces& faces, const Drawing& d, const Page& page, double dpi,
                          std::vector<FitReport>& reports) {
  const double w = std::ceil(d.stock.pageWidth * dpi);
  const double h = std::ceil(d.stock.pageHeight * dpi);
  if (!(dpi >= kLowestDpi && dpi <= kHighestDpi) || w * h > kLargestPicture) {
    throw RenderError("a page of " + d.stock.name + " is too large a picture at that resolution");
  }
  cairo_surface_t* ink = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(ink) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(ink);
    throw RenderError("no memory for a picture of the page");
  }
  cairo_t* cr = cairo_create(ink);
  cairo_scale(cr, dpi, dpi);
  reports = drawPage(cr, faces, d, page);
  cairo_destroy(cr);
  cairo_surface_flush(ink);
  return ink;
}

// Half covered or more is a black dot.
constexpr unsigned char kBlackDot = 128;

// The dots of one label's rectangle of the page's ink.
DotPicture labelDots(cairo_surface_t* ink, const Stock& stock, const LabelPlace& place, double dotsPerInch) {
  const int inkWidth = cairo_image_surface_get_width(ink);
  const int inkHeight = cairo_image_surface_get_height(ink);
  const int stride = cairo_image_surface_get_stride(ink);
  const unsigned char* pixels = cairo_image_surface_get_data(ink);
  const auto left = static_cast<int>(std::lround(place.x * dotsPerInch));
  const auto top = static_cast<int>(std::lround(place.y * dotsPerInch));
  // Whole dots within the label (a hair more for the rounding of the inches).
  constexpr double kRounding = 1e-6;
  DotPicture dots(static_cast<int>(std::floor(stock.labelWidth * dotsPerInch + kRounding)),
                  static_cast<int>(std::floor(stock.labelHeight * dotsPerInch + kRounding)));
  for (int y = 0; y < dots.height && top + y < inkHeight; ++y) {
    const unsigned char* row = pixels + static_cast<std::ptrdiff_t>(top + y) * stride;
    for (int x = 0; x < dots.width && left + x < inkWidth; ++x) {
      if (row[left + x] >= kBlackDot) dots.setBlack(x, y);
    }
  }
  return dots;
}

}  // namespace

std::vector<FitReport> Renderer::writePng(const Stock& stock, const Placement& placement, const Page& page, double dpi,
                                          const Sink& sink, const RenderOptions& options) const {
  std::vector<FitReport> reports;
  cairo_surface_t* ink = drawnInk(*faces_, Drawing{stock, placement, options}, page, dpi, reports);
  const std::vector<unsigned char> png = greyPng(ink, dpi);
  cairo_surface_destroy(ink);
  if (!sink(png.data(), png.size())) throw RenderError("the PNG could not be written");
  return reports;
}

std::vector<FitReport> Renderer::writeZpl(const Stock& stock, const Placement& placement, const Page& page,
                                          ZplResolution resolution, const Sink& sink,
                                          const RenderOptions& options) const {
  std::vector<FitReport> reports;
  const double dotsPerInch = resolution.dotsPerInch();
  cairo_surface_t* ink = drawnInk(*faces_, Drawing{stock, placement, options}, page, dotsPerInch, reports);
  std::string formats;
  for (const LabelText& label : page.labels) {
    formats += zplFormat(labelDots(ink, stock, stock.places[static_cast<std::size_t>(label.slot)], dotsPerInch));
  }
  cairo_surface_destroy(ink);
  if (!sink(reinterpret_cast<const unsigned char*>(formats.data()), formats.size())) {
    throw RenderError("the ZPL could not be written");
  }
  return reports;
}

}  // namespace emulator
