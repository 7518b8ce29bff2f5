// What a user would see go wrong in a window, read from its widgets as laid out: a child wider
// than the window, a text cut without its ellipsis, a button whose label does not fit.
#pragma once

#include <QStringList>

class QWidget;

// One line per fault, naming the widget and what is cut; empty when the window shows whole. The
// layouts asked for are run first. Children of a scroll area that scrolls sideways are left out
// of the width check.
QStringList defautsDeRendu(QWidget* fenetre);
