// Asynchronous D-Bus calls for the Linux side of the platform layer.
#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>

// The answer of `message`: a reply, or the error message the bus or the service sent back.
// (Build the message outside the co_await expression: g++ 12 miscompiles initializer lists inside.)
QCoro::Task<QDBusMessage> appelDBus(QDBusConnection connexion, QDBusMessage message);
