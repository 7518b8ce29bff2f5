// Two requests of one load, both started before either is awaited.
#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace production {

// Awaits the first request and, when there is one, the second; once both have ended, the first
// failure is raised.
template <typename A, typename B>
QCoro::Task<std::pair<A, std::optional<B>>> attendreEnsemble(QCoro::Task<A> premiere,
                                                             std::optional<QCoro::Task<B>> seconde)
{
  std::pair<A, std::optional<B>> r;
  std::exception_ptr echec;
  try {
    r.first = co_await std::move(premiere);
  } catch (...) {
    echec = std::current_exception();
  }
  if (seconde) {
    try {
      r.second.emplace(co_await std::move(*seconde));
    } catch (...) {
      if (!echec)
        echec = std::current_exception();
    }
  }
  if (echec)
    std::rethrow_exception(echec);
  co_return r;
}

} // namespace production
