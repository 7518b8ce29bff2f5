// Runs a QCoro task to its end inside the test's event loop.
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

template <typename T> T attendre(QCoro::Task<T>&& tache)
{
  QEventLoop boucle;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> resultat;
  std::exception_ptr erreur;
  auto enveloppe = [](QCoro::Task<T> t, auto& res, std::exception_ptr& err,
                      QEventLoop& b) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
        res = 0;
      } else {
        res = co_await std::move(t);
      }
    } catch (...) {
      err = std::current_exception();
    }
    b.quit();
  };
  auto t = enveloppe(std::move(tache), resultat, erreur, boucle);
  if (!resultat && !erreur)
    boucle.exec();
  if (erreur)
    std::rethrow_exception(erreur);
  if constexpr (!std::is_void_v<T>)
    return std::move(*resultat);
}

// Follows, without blocking, a task answering an optional (a page's or a form's answer): the
// outer optional is set when the task ends. Shared, so that an early end of a test leaves nothing
// dangling.
template <typename T> using Suivi = std::shared_ptr<std::optional<std::optional<T>>>;
template <typename T> Suivi<T> suivre(QCoro::Task<std::optional<T>>&& tache)
{
  auto suivi = std::make_shared<std::optional<std::optional<T>>>();
  std::move(tache).then([suivi](std::optional<T> r) { *suivi = std::move(r); });
  return suivi;
}
