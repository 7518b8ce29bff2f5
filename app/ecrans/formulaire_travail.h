// The work-order form's two entry points.
#pragma once

#include <QCoroTask>

class QWidget;
struct Travail;

// Opens the form for a new job; completes when its page closes.
QCoro::Task<void> nouveauTravail(QWidget* contexte);
// Opens the form on an existing job; answers true when the form saved.
QCoro::Task<bool> modifierTravail(QWidget* contexte, const Travail& travail);
