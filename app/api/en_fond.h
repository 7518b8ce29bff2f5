// Work run on the thread pool, away from the event loop (reading or folding whole lists), awaited
// by a coroutine of the event loop's thread. The work gets its own copies of what it reads; its
// failure is raised again where it is awaited.
#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace fond {

template <typename T> struct _Resultat {
  std::optional<T> valeur;
  std::exception_ptr echec;
};

template <typename F> QCoro::Task<std::invoke_result_t<F>> executer(F travail)
{
  using T = std::invoke_result_t<F>;
  auto resultat = std::make_shared<_Resultat<T>>();
  auto promesse = std::make_shared<QPromise<void>>();
  QFuture<void> fini = promesse->future();
  promesse->start();
  QThreadPool::globalInstance()->start([resultat, promesse, travail = std::move(travail)]() mutable {
    try {
      resultat->valeur.emplace(travail());
    } catch (...) {
      resultat->echec = std::current_exception();
    }
    promesse->finish();
  });
  co_await fini;
  if (resultat->echec)
    std::rethrow_exception(resultat->echec);
  co_return std::move(*resultat->valeur);
}

} // namespace fond
