#pragma once
#include <QPoint>

class QWidget;

namespace toolkit {

class Form;
class Control;

// Something controls can sit in: a window, a frame, a picture box. Child
// positions are measured from the container's client origin.
class Container {
 public:
  virtual ~Container() = default;
  virtual QWidget* ClientWidget() const = 0;
  // Where the client area starts inside ClientWidget(), in pixels (a border).
  virtual QPoint ClientOrigin() const { return {}; }
  virtual Form& OwnerForm() = 0;
};

}  // namespace toolkit
