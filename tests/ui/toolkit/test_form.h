/*
 * A form holding one control of each kind, used to exercise the toolkit layer without any
 * application window. Design places the picture box and the frame on the form, the caption inside
 * the box and the remaining controls inside the frame, with all positions in twips. The handlers
 * it wires up and the Form_ overrides only count events or record what they saw into public
 * fields, which the tests read after driving the widgets.
 */
#pragma once
// A small window with one control of each kind, for testing the toolkit layer
// on its own.
#include <cstdint>
#include <vector>

#include "ui/toolkit/check_box.h"
#include "ui/toolkit/command_button.h"
#include "ui/toolkit/form.h"
#include "ui/toolkit/frame.h"
#include "ui/toolkit/hscroll_bar.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/picture_box.h"
#include "ui/toolkit/text_box.h"

class TestForm : public toolkit::Form {
 public:
  // Caption, back colour, and the form's left, top, width and height in twips.
  TestForm() : Form("Test form", 0x00A0C4A8, {0, 0, 9000, 6000}) {}

  toolkit::PictureBox box{"box"};
  toolkit::Label caption{"caption"};
  toolkit::Frame frame{"frame"};
  toolkit::HScrollBar bar{"bar"};
  toolkit::TextBox text{"text"};
  toolkit::CheckBox check{"check"};
  toolkit::CommandButton button{"button"};

  int loads = 0;
  int activations = 0;
  int boxClicks = 0;
  int changes = 0;
  int scrolls = 0;
  int checkClicks = 0;
  std::vector<std::pair<std::int16_t, std::int16_t>> keys;
  // When set, Form_KeyDown zeroes each previewed key code, which keeps the key from reaching the
  // focused control.
  bool consumeKeys = false;
  // What a handler sees of the bar when its event is raised.
  std::vector<std::int16_t> valuesAtScroll;

 protected:
  void Design() override {
    box.Create(*this, {.rect = {150, 150, 3000, 3000},
                       .tabIndex = 0,
                       .backColor = toolkit::kWhite,
                       .border = toolkit::Border::Sunken,
                       .scaleMode = toolkit::ScaleMode::Pixels,
                       .autoRedraw = true});
    caption.Create(box, {.rect = {150, 150, 1500, 450},
                         .tabIndex = 9,
                         .caption = "label on the box",
                         .alignment = toolkit::Alignment::Centre,
                         .transparent = true,
                         .font = {"Tahoma", 8.25, 700}});
    frame.Create(*this, {.rect = {3300, 150, 5000, 3000},
                         .tabIndex = 1,
                         .caption = "Frame",
                         .backColor = 0x00A0A8A8,
                         .foreColor = 0x000040C0,
                         .font = {"Tahoma", 9, 700}});
    // The range is -100 to 100 with steps of 1 and 10, starting at 0, so one click on an arrow or
    // on the track lands exactly on ±1 or ±10.
    bar.Create(frame, {.rect = {150, 450, 3000, 375},
                       .tabIndex = 3,
                       .min = -100,
                       .max = 100,
                       .smallChange = 1,
                       .largeChange = 10,
                       .value = 0});
    text.Create(frame, {.rect = {150, 1050, 600, 285}, .tabIndex = 2, .text = "Text1", .centred = true});
    check.Create(frame, {.rect = {150, 1500, 1200, 375}, .tabIndex = 4, .caption = "Check", .backColor = 0x00808080});
    button.Create(frame, {.rect = {150, 2100, 900, 375}, .tabIndex = 5, .caption = "Reset"});
    box.Click = [this] { ++boxClicks; };
    bar.Change = [this] { ++changes; };
    bar.Scroll = [this] {
      ++scrolls;
      valuesAtScroll.push_back(bar.Value());
    };
    check.Click = [this] { ++checkClicks; };
    // Assigning 0 raises Change only when the value differs, so a second press raises nothing.
    button.Click = [this] { bar.SetValue(0); };
  }
  void Form_Load() override { ++loads; }
  void Form_Activate() override { ++activations; }
  void Form_KeyDown(std::int16_t& keyCode, std::int16_t& shift) override {
    keys.emplace_back(keyCode, shift);
    if (consumeKeys) keyCode = 0;
  }
};
