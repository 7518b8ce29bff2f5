// The main window of widget tests: the application's theme with Jost loaded from the source
// tree, a window of a chosen size, and PNG captures into build/<preset>/captures.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QVBoxLayout;

// Loads the fonts, sets the assets folder and applies the theme; once per process. Answers false
// when the Jost fonts are missing (scripts/setup.sh makes them).
bool preparerTheme();

class FenetreTest : public QWidget {
public:
  explicit FenetreTest(QSize taille = {1280, 800});
  // Puts a widget in the window's column (the window takes ownership).
  void poser(QWidget* widget);
  // Shows the window and waits until it is exposed.
  bool montrer();

private:
  QVBoxLayout* colonne_;
};

// Saves QWidget::grab() of a widget as captures/<nom>.png; answers the file's path (empty on failure).
QString capturer(QWidget* widget, const QString& nom);
