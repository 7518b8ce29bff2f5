// The search field of the lists: a search icon, the hint, and while there is text a clear button
// with the tooltip "Effacer". It filters nothing itself: the page reads the text after each `change`.
#pragma once

#include <QLineEdit>

class QAction;

class ChampRecherche : public QLineEdit {
  Q_OBJECT

public:
  ChampRecherche(const QString& exemple, const QString& nom, QWidget* parent = nullptr);
  QAction* effacer() const { return effacer_; }

Q_SIGNALS:
  void change();

private:
  QAction* effacer_;
};
