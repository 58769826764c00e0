// The window as designed: every control with its container, text, place, size,
// font, colour and tab order.
#include "assets/assets.h"
#include "ui/main_window/frm_main.h"
#include "ui/toolkit/system_colors.h"

using toolkit::Alignment;
using toolkit::Border;
using toolkit::ScaleMode;
using toolkit::SystemColor;

// The designed client rect {0, 0, 14505, 10950} is only a starting size: Form_Load makes the
// window fill the screen and places the pictures from that.
FrmMain::FrmMain(Actions actions) : Form("Trel Vik", 0x00A0C4A8, {0, 0, 14505, 10950}), actions_(std::move(actions)) {}

void FrmMain::Design() {
  // Shared by the two frame captions, Label1 and Label2; 700 is the bold weight.
  const toolkit::FontDesign labelFont{"Tahoma", 8.25, 700};

  // Labels first: they lie beneath the windowed controls of their container.
  lblOrig.Create(*this, {.rect = {120, 1680, 5535, 375},
                         .tabIndex = 13,
                         .caption = "Original Photo",
                         .alignment = Alignment::Left,
                         .transparent = true,
                         .font = {"Tahoma", 14.25, 700}});
  lblFinal.Create(*this, {.rect = {6000, 1680, 5535, 375},
                          .tabIndex = 14,
                          .caption = "Final Result",
                          .alignment = Alignment::Left,
                          .transparent = true,
                          .font = {"Tahoma", 14.25, 700}});
  // The only opaque label; Form_Load later widens it to 96% of the window width and sets it 2% in
  // from the top and left.
  lblTrelvik.Create(*this, {.rect = {480, 240, 6015, 855},
                            .tabIndex = 15,
                            .caption = "  Trelvik",
                            .alignment = Alignment::Left,
                            .transparent = false,
                            .font = {"Haettenschweiler", 36, 500}});

  // Then the windowed controls, bottom of the stack first.
  Pic0.Create(*this, {.rect = {3240, 2085, 5595, 7050},
                      .tabIndex = 0,
                      .backColor = SystemColor(toolkit::kColorWindow),
                      .border = Border::Flat,
                      .scaleMode = ScaleMode::Pixels,
                      .autoSize = true,
                      .visible = false});
  // Pic0 stays hidden and only holds the source: RotatePicture reads this picture on every update
  // and draws nothing unless it is a bitmap.
  Pic0.SetPicture(LoadPicture(assets::SourcePhoto()));
  // Pixel scale, matching the pixel coordinates of the rotated blit into its context; Form_Load
  // replaces the designed left, top and height.
  Pic1.Create(*this, {.rect = {120, 2085, 5625, 7000},
                      .tabIndex = 1,
                      .backColor = toolkit::kWhite,
                      .border = Border::Sunken,
                      .scaleMode = ScaleMode::Pixels,
                      .autoRedraw = true});
  // Form_Load moves Pic2 so that the gap to its left equals Pic1's left margin: Pic2.Left = 2 ×
  // Pic1.Left + Pic1.Width.
  Pic2.Create(*this, {.rect = {6000, 2085, 5625, 7000},
                      .tabIndex = 2,
                      .backColor = toolkit::kWhite,
                      .border = Border::Sunken,
                      .scaleMode = ScaleMode::Pixels,
                      .autoRedraw = true});
  // Created after Pic1, so it stacks above it. Form_Load gives it half of Pic1's width, 5625 / 2 =
  // 2812.5, then the first Pic3_Click slides it over Pic1's left half.
  Pic3.Create(*this, {.rect = {1500, 2085, 2800, 7000},
                      .tabIndex = 3,
                      .backColor = SystemColor(toolkit::kColorScrollBar),
                      .border = Border::Sunken,
                      .scaleMode = ScaleMode::Twips});
  // A child of Pic3, so it travels with the panel as it slides; its rect is in Pic3's twips and,
  // running from 150 to 2685, fits inside the 2812.5 width.
  Label3.Create(Pic3, {.rect = {150, 3000, 2535, 1095},
                       .tabIndex = 17,
                       .caption = "Click this panel to select which half of the photo to use",
                       .alignment = Alignment::Centre,
                       .transparent = true,
                       .font = {"Tahoma", 12, 700}});

  fraControls.Create(*this, {.rect = {480, 9240, 7335, 1530},
                             .tabIndex = 4,
                             .caption = "Controls",
                             .backColor = 0x00A0A8A8,
                             .foreColor = 0x000040C0,
                             .font = {"Tahoma", 9, 700}});
  Label2.Create(fraControls, {.rect = {240, 465, 795, 255},
                              .tabIndex = 9,
                              .caption = "Slide L-R",
                              .alignment = Alignment::Centre,
                              .transparent = true,
                              .font = labelFont});
  Label1.Create(fraControls, {.rect = {240, 945, 675, 255},
                              .tabIndex = 10,
                              .caption = "Rotate",
                              .alignment = Alignment::Centre,
                              .transparent = true,
                              .font = labelFont});
  // Placeholder text: UpdateAll overwrites both value boxes with the bar values on the first
  // update.
  txtRotateValue.Create(fraControls, {.rect = {5160, 840, 500, 285}, .tabIndex = 5, .text = "Text2", .centred = true});
  txtSlideValue.Create(fraControls, {.rect = {5160, 360, 500, 285}, .tabIndex = 6, .text = "Text1", .centred = true});
  // Its value becomes the update's horizontal shift, passed to RotatePicture as the x offset.
  HScrollSlide.Create(fraControls, {.rect = {1200, 360, 2790, 375},
                                    .tabIndex = 7,
                                    .min = -100,
                                    .max = 100,
                                    .smallChange = 1,
                                    .largeChange = 10,
                                    .value = 0});
  // Its value, converted to float, is the rotation angle in degrees; ±180 covers a full turn.
  HScrollRotate.Create(fraControls, {.rect = {1200, 840, 2790, 375},
                                     .tabIndex = 8,
                                     .min = -180,
                                     .max = 180,
                                     .smallChange = 1,
                                     .largeChange = 10,
                                     .value = 0});
  cmdCenterSlide.Create(fraControls, {.rect = {4200, 360, 855, 375}, .tabIndex = 11, .caption = "Reset"});
  cmdCenterRotate.Create(fraControls, {.rect = {4200, 840, 855, 375}, .tabIndex = 12, .caption = "Reset"});
  // A non-zero value sets the update's background-fill flag.
  chkBGFill.Create(fraControls, {.rect = {6120, 360, 855, 375},
                                 .tabIndex = 16,
                                 .caption = "BG Fill",
                                 .backColor = SystemColor(toolkit::kColorGrayText),
                                 .value = 0});

  // Handlers are attached last, after every control that UpdateAll reads has been created.
  chkBGFill.Click = [this] { chkBGFill_Click(); };
  HScrollRotate.Change = [this] { HScrollRotate_Change(); };
  // Both Change and Scroll run UpdateAll, so the pictures redraw on every scroll event as well as
  // on every change.
  HScrollRotate.Scroll = [this] { HScrollRotate_Scroll(); };
  HScrollSlide.Change = [this] { HScrollSlide_Change(); };
  HScrollSlide.Scroll = [this] { HScrollSlide_Scroll(); };
  cmdCenterRotate.Click = [this] { cmdCenterRotate_Click(); };
  cmdCenterSlide.Click = [this] { cmdCenterSlide_Click(); };
  // A click on the panel moves it over the other half of Pic1 and flips strSide.
  Pic3.Click = [this] { Pic3_Click(); };
}
