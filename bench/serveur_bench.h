// The local test server in a child process, for the benchmarks that talk to it.
#pragma once

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>

#include <cstdio>

// Starts the server; answers its address, or an empty text (and a line on stderr) when it did not.
inline QString demarrerServeurBench(QProcess& serveur)
{
  serveur.start(QStringLiteral(TZ_PYTHON),
                {QStringLiteral(TZ_SERVEUR_TEST), QStringLiteral("--surveiller-stdin")});
  serveur.waitForReadyRead(10000);
  const QByteArray ligne = serveur.readAllStandardOutput();
  if (!ligne.startsWith("PORT ")) {
    std::fprintf(stderr, "le serveur de test n’a pas démarré\n");
    return {};
  }
  return QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(ligne.mid(5).trimmed()));
}

// Closing its standard input stops it.
inline void arreterServeurBench(QProcess& serveur)
{
  serveur.closeWriteChannel();
  serveur.waitForFinished(2000);
}

// Runs the benchmarks with the server started for them; `adresse` receives its address.
inline int executerAvecServeurBench(int& argc, char** argv, QString& adresse)
{
  QProcess serveur;
  adresse = demarrerServeurBench(serveur);
  if (adresse.isEmpty())
    return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  arreterServeurBench(serveur);
  return 0;
}
