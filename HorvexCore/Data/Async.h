#pragma once

#include "Platform/Failure.h"

#include <QFuture>
#include <QNetworkReply>
#include <QPromise>
#include <memory>

namespace horvex {

// The value of a finished future, or its stored exception rethrown. A future that ended without
// a value (its producer went away) counts as a cancelled transfer.
template <class T> T takeResult(QFuture<T> future)
{
    future.waitForFinished(); // already finished: only rethrows a stored exception
    if (future.resultCount() == 0)
        throw Failure<QNetworkReply::NetworkError>(QNetworkReply::OperationCanceledError);
    return future.result();
}

template <class T> QFuture<T> readyFuture(T value)
{
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

inline QFuture<void> finishedFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

template <class T, class E> QFuture<T> failedFuture(E error)
{
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(Failure<E>(error)));
    promise.finish();
    return promise.future();
}

} // namespace horvex
