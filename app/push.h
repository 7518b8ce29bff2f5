// TEMPORARY stand-in until the toast service lands.
#pragma once
#include <QCoroTask>
#include <QObject>
class Tenzal;
class Session;
class Push : public QObject {
  Q_OBJECT
public:
  Push(Tenzal& t, Session& s, QObject* parent = nullptr) : QObject(parent), tenzal_(t), session_(s) {}
  QCoro::Task<void> demarrer() { co_return; }
  // QCoro runs the body at the call itself, so `appels` goes up even when the caller does not
  // await the task.
  QCoro::Task<void> notificationsBureau() { ++appels; co_return; }
  int appels = 0;
private:
  Tenzal& tenzal_;
  Session& session_;
};
