/*
 * Makes an error value throwable, catchable as Failure<E> or as std::exception.
 */
#pragma once

#include <exception>

namespace horvex {

template <class E> struct Failure : std::exception { E error; explicit Failure(E e) : error(e) {} const char* what() const noexcept override { return "horvex failure"; } };

} // namespace horvex
