#pragma once
// What the printer ports that print pictures of labels (pdf: and cups-pdf:) say to the helper
// that draws them, tagwell-render: it runs as a process of its own, so that the program never
// loads the drawing libraries, and talks over a socket joined to its standard input and output.
//
// Every message is a frame: one byte of kind, the payload's length as four bytes (least
// significant first), then the payload.

#include <cstdint>

namespace console::render_protocol {

// The port to the helper.
constexpr char kBytes = 'D';   // printer bytes, in order
constexpr char kJobEnd = 'J';  // the print job has ended: write out what it finished
constexpr char kFinish = 'Q';  // the program ends: write out everything, the partial sheet too

// The helper to the port.
constexpr char kReady = 'K';     // the settings are good (at start), or the job end is done
constexpr char kRefused = 'F';   // at start: "OPTION\tmessage" for a setting it cannot use
constexpr char kDocument = 'P';  // a PDF to print: "WIDTH HEIGHT\n" in points, then the PDF
constexpr char kFailed = 'E';    // the job end failed: one status byte, then a message

// A frame's payload is at most this long; a longer one is a broken helper.
constexpr std::uint32_t kLongestPayload = 1u << 30;

// The helper's option that starts it in this mode: "--serve=file" (with -o PATH) writes the
// PDF file itself; "--serve=jobs" hands each document back as a kDocument frame.
constexpr const char* kServeFile = "--serve=file";
constexpr const char* kServeJobs = "--serve=jobs";

}  // namespace console::render_protocol
