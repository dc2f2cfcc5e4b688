// The parts of Asio the engine uses, under the names each Asio release gives them.
#pragma once

// A standard header first: Asio 1.22 decides how it allocates (aligned_alloc or operator
// new) from the standard library's configuration, so a file that included Asio before
// any standard header would allocate one way and free another.
// clang-format off
#include <cstddef>
// clang-format on

#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/channel.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

// Completions that hand back their error code instead of throwing: nothing in the engine
// throws. Asio 1.28 moved as_tuple out of experimental.
#if __has_include(<asio/as_tuple.hpp>)
#include <asio/as_tuple.hpp>
namespace discovery {
inline constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
}
#else
#include <asio/experimental/as_tuple.hpp>
namespace discovery {
inline constexpr auto kNoThrow = asio::experimental::as_tuple(asio::use_awaitable);
}
#endif
