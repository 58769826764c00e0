#pragma once
class QKeyEvent;

namespace toolkit {

// A top-level window that sees every key press in it before the control that
// has the focus (key preview). The application's event dispatch looks for it
// on the window a key is sent to.
class KeyPreview {
 public:
  // Returns false when the window consumed the key.
  virtual bool PreviewKey(QKeyEvent& event) = 0;

 protected:
  ~KeyPreview() = default;
};

}  // namespace toolkit
