#include "console/keyboard.h"

#include <chrono>

#include "console/answer_parsing.h"

namespace console {

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kEchoRight = 28;
constexpr std::uint8_t kEchoLeft = 29;

// The warning sound: two tones of one tick of the 18.2 Hz system clock each.
constexpr auto kToneLength = std::chrono::milliseconds(55);
constexpr int kHighHertz = 1000;
constexpr int kLowHertz = 500;

// Keys without a character code are first turned into the codes their control keys give.
struct NamedKeyCode {
  NamedKey key;
  std::uint8_t code;
};
constexpr NamedKeyCode kNamedKeyCodes[] = {
    {NamedKey::Left, 29},     {NamedKey::Right, 28},    {NamedKey::Up, 30},        {NamedKey::Down, 31},
    {NamedKey::Home, 11},     {NamedKey::End, 14},      {NamedKey::CtrlHome, 12},  {NamedKey::CtrlEnd, 5},
    {NamedKey::CtrlLeft, 2},  {NamedKey::CtrlRight, 6}, {NamedKey::Insert, 18},    {NamedKey::Delete, 127},
    {NamedKey::CtrlPgDn, 1},
};

// A message of the refusal steps: written at the cursor as it stands, then a line end.
void writeMessage(Screen& screen, const Text& message) {
  for (std::size_t i = 0; i < message.size(); ++i) screen.putChar(codeAt(message, i));
  screen.endLine();
}

}  // namespace

Keyboard::Keyboard(Screen& screen, KeySource& keys, BreakControl& breaks)
    : screen_(screen), keys_(keys), breaks_(breaks) {}

Text Keyboard::inputLine(const Text& prompt) { return ask(prompt); }

Text Keyboard::inputText(const Text& prompt) {
  for (;;) {
    if (auto answer = parseText(ask(prompt))) return *answer;
    refuse();
  }
}

float Keyboard::inputNumber(const Text& prompt) {
  for (;;) {
    const ParsedNumber answer = parseNumber(ask(prompt));
    if (answer.status == ParsedNumber::Status::Ok) return answer.value;
    if (answer.status == ParsedNumber::Status::Overflow) writeMessage(screen_, "Overflow");
    refuse();
  }
}

void Keyboard::warningSound() {
  screen_.playTone(kHighHertz, kToneLength);
  screen_.playTone(kLowHertz, kToneLength);
}

std::uint8_t Keyboard::readKeyByte() {
  const Key key = waitForKey();
  if (!key.isCharacter()) return 0;
  if (key.code == kCtrlC) breaks_.endByBreak();
  return key.code;
}

Text Keyboard::ask(const Text& prompt) {
  // The prompt goes out byte by byte, without the fit rule: it wraps at column 80.
  for (std::size_t i = 0; i < prompt.size(); ++i) screen_.putChar(codeAt(prompt, i));
  Text text = editLine();
  screen_.endLine();
  return text;
}

void Keyboard::refuse() { writeMessage(screen_, "?Redo from start"); }

Text Keyboard::editLine() {
  line_ = EditedLine{};
  line_.startPos = line_.endPos = cursor();
  remembered_.reset();

  // The line moves up with the screen while it is edited; the listener goes with the line,
  // however the editing ends (Enter, a Break, or a failure of the key source).
  struct ListenerScope {
    Screen& screen;
    ~ListenerScope() { screen.setOnScroll(nullptr); }
  } scope{screen_};
  screen_.setOnScroll([this] { onScroll(); });

  for (;;) {
    const std::optional<std::uint8_t> code = codeOf(nextKey());
    if (!code) {
      warningSound();
      continue;
    }
    if (*code == kEnter) {
      line_.insertMode = false;
      return line_.text;
    }
    if (Action action = actionFor(*code)) {
      (this->*action)();
    } else {
      typeChar(*code);
    }
  }
}

Key Keyboard::nextKey() {
  screen_.setCursorVisible(true, line_.insertMode ? CursorForm::HalfBlock : CursorForm::Underline);
  const Key key = waitForKey();
  screen_.setCursorVisible(false);
  return key;
}

Key Keyboard::waitForKey() {
  // A Break pending counts as the key Ctrl-C, ahead of any keys typed before it. A wait cut
  // short by a signal looks at the Break again before waiting on.
  for (;;) {
    if (breaks_.takeBreak()) return Key::character(kCtrlC);
    if (std::optional<Key> key = keys_.waitKey()) return *key;
  }
}

std::optional<std::uint8_t> Keyboard::codeOf(const Key& key) {
  if (key.isCharacter()) {
    // Code 0 is no character the keyboard can give; it is refused like a key without action.
    if (key.code == 0) return std::nullopt;
    return key.code;
  }
  for (const auto& row : kNamedKeyCodes) {
    if (row.key == key.name) return row.code;
  }
  return std::nullopt;
}

Keyboard::Action Keyboard::actionFor(std::uint8_t code) {
  struct Row {
    std::uint8_t code;
    Action action;
  };
  // Every code not listed is a typed character; Enter ends the line and is not listed.
  static constexpr Row kActions[] = {
      {8, &Keyboard::backspace},     {127, &Keyboard::deleteChar},   {29, &Keyboard::left},
      {28, &Keyboard::right},        {14, &Keyboard::toEnd},         {5, &Keyboard::eraseToEnd},
      {27, &Keyboard::escape},       {18, &Keyboard::toggleInsert},  {3, &Keyboard::endProgram},
      {9, &Keyboard::tab},           {2, &Keyboard::warningSound},   {6, &Keyboard::warningSound},
      {10, &Keyboard::warningSound}, {11, &Keyboard::warningSound},  {12, &Keyboard::warningSound},
      {30, &Keyboard::warningSound}, {31, &Keyboard::warningSound},
  };
  for (const auto& row : kActions) {
    if (row.code == code) return row.action;
  }
  return nullptr;
}

void Keyboard::backspace() {
  if (line_.cursorIndex == 0) return;
  // As Left, but insert mode stays as it is.
  --line_.cursorIndex;
  screen_.echoChar(kEchoLeft);
  deleteChar();
}

void Keyboard::deleteChar() {
  if (line_.cursorIndex >= line_.length) return;
  line_.text.erase(line_.cursorIndex, 1);
  --line_.length;
  remember();
  drawFrom(line_.cursorIndex);
  // The cursor now stands on the cell that held the last character.
  line_.endPos = cursor();
  blankCells(1);
  returnToRemembered();
}

void Keyboard::left() {
  line_.insertMode = false;
  if (line_.cursorIndex == 0) return;
  --line_.cursorIndex;
  screen_.echoChar(kEchoLeft);
}

void Keyboard::right() {
  line_.insertMode = false;
  if (line_.cursorIndex >= line_.length) return;
  ++line_.cursorIndex;
  screen_.echoChar(kEchoRight);
}

void Keyboard::toEnd() {
  line_.insertMode = false;
  moveTo(line_.endPos);
  line_.cursorIndex = line_.length;
}

void Keyboard::eraseToEnd() {
  line_.insertMode = false;
  remember();
  blankCells(line_.length - line_.cursorIndex);
  returnToRemembered();
  line_.text.resize(line_.cursorIndex);
  line_.length = line_.cursorIndex;
  line_.endPos = cursor();
}

void Keyboard::escape() {
  line_.insertMode = false;
  // Only the cells of typed characters are blanked: older text beyond them stays.
  moveTo(line_.startPos);
  blankCells(line_.length);
  moveTo(line_.startPos);
  line_.text.clear();
  line_.length = 0;
  line_.cursorIndex = 0;
  line_.endPos = line_.startPos;
}

void Keyboard::toggleInsert() { line_.insertMode = !line_.insertMode; }

void Keyboard::endProgram() {
  line_.insertMode = false;
  breaks_.endByBreak();
}

void Keyboard::tab() {
  // Stops at the columns that are multiples of 8, unlike the screen's own tab rule.
  const auto n = static_cast<std::size_t>(8 - screen_.cursorColumn() % 8);
  if (line_.length + n >= EditedLine::kMaxLength) {
    warningSound();
    return;
  }
  for (std::size_t i = 0; i < n; ++i) typeChar(kBlank);
}

void Keyboard::typeChar(std::uint8_t c) {
  if (line_.insertMode && line_.cursorIndex < line_.length) {
    insertChar(c);
  } else {
    overwriteChar(c);
  }
}

void Keyboard::insertChar(std::uint8_t c) {
  if (line_.length >= EditedLine::kMaxLength) {
    warningSound();
    return;
  }
  remember();
  line_.text.insert(line_.cursorIndex, 1, static_cast<char>(c));
  ++line_.length;
  drawFrom(line_.cursorIndex);
  line_.endPos = cursor();
  returnToRemembered();
  // Drawn once more, so the cursor ends up right after it.
  screen_.echoChar(c);
  ++line_.cursorIndex;
}

void Keyboard::overwriteChar(std::uint8_t c) {
  if (line_.cursorIndex >= EditedLine::kMaxLength) {
    warningSound();
    return;
  }
  if (line_.cursorIndex < line_.length) {
    line_.text[line_.cursorIndex] = static_cast<char>(c);
  } else {
    line_.text += static_cast<char>(c);
  }
  screen_.echoChar(c);
  ++line_.cursorIndex;
  if (line_.cursorIndex >= line_.length) {
    line_.length = line_.cursorIndex;
    line_.endPos = cursor();
  }
}

ScreenPos Keyboard::cursor() const { return ScreenPos{screen_.cursorRow(), screen_.cursorColumn()}; }

void Keyboard::moveTo(ScreenPos pos) { screen_.moveCursor(pos.row, pos.column); }

void Keyboard::drawFrom(std::size_t index) {
  // echoChar draws every stored code as its glyph in one cell, code 7 included, so the
  // cursor stays in step with the line.
  for (std::size_t i = index; i < line_.length; ++i) screen_.echoChar(codeAt(line_.text, i));
}

void Keyboard::blankCells(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) screen_.echoChar(kBlank);
}

void Keyboard::remember() { remembered_ = cursor(); }

void Keyboard::returnToRemembered() {
  moveTo(*remembered_);
  remembered_.reset();
}

void Keyboard::onScroll() {
  // Rows 1 to 24 have moved up with the text on them. Row 25 never scrolls, and a place on
  // row 1 has nowhere to go.
  const auto moveUp = [](ScreenPos& pos) {
    if (pos.row > 1 && pos.row <= Screen::kScrollRows) --pos.row;
  };
  moveUp(line_.startPos);
  if (remembered_) moveUp(*remembered_);
}

}  // namespace console
