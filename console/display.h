#pragma once
// The terminal as the screen sees it: something that shows a copy of the grid.

namespace console {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Bring the terminal's copy up to date with the grid, the cursor and the cursor mark.
  virtual void present(const Screen& screen) = 0;
};

}  // namespace console
