// What every input field of the application shares, installed once on the application: the
// wheel over a closed drop-down list, a stepped number field, a date or a time field scrolls the
// page and changes nothing, focused or not; a drop-down list opens as a framed list of up to twelve
// rows; a check box marks its focus by its label's colour alone; Enter activates the focused
// button.
#pragma once

#include <QObject>

class QApplication;

class GardeSaisie : public QObject {
  Q_OBJECT

public:
  static constexpr int lignesVisibles = 12;

  using QObject::QObject;
  // Installs the guard on the application; once per process.
  static void installer(QApplication& application);

protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;
};
