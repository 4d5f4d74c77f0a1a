#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "quillmoth/backend/postgres/pg_connection.hpp"

namespace quillmoth::backend::postgres {

// Who a request runs as: PostgreSQL's rules see the role and the verified JWT claims.
struct RequestCaller {
    enum class Role { Anon, Authenticated, Service };
    Role role = Role::Anon;
    std::string claims = "{}";  // the verified claims as JSON text
};

// A bounded set of connections shared by the server's threads. Each piece of work runs in its own
// transaction as its caller; the role and claims are set for that transaction only, so nothing of
// one request reaches the next on the same connection.
class PgPool {
  public:
    PgPool(std::string conninfo, std::size_t size);

    // Runs `work(connection)` in a transaction as `caller`: commits when it returns, rolls back
    // when it throws. Waits while every connection is busy.
    template <typename Work>
    auto run_as(const RequestCaller& caller, Work&& work) {
        Lease lease(*this);
        lease.begin(caller);
        try {
            if constexpr (std::is_void_v<decltype(work(lease.connection()))>) {
                work(lease.connection());
                lease.connection().execute("COMMIT");
            } else {
                auto result = work(lease.connection());
                lease.connection().execute("COMMIT");
                return result;
            }
        } catch (...) {
            lease.roll_back();
            throw;
        }
    }

    std::size_t open_connections() const;

  private:
    class Lease {
      public:
        explicit Lease(PgPool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PgConnection& connection() { return *connection_; }
        void begin(const RequestCaller& caller);
        void roll_back();

      private:
        PgPool& pool_;
        std::unique_ptr<PgConnection> connection_;
    };

    std::unique_ptr<PgConnection> take();
    void give_back(std::unique_ptr<PgConnection> connection);

    const std::string conninfo_;
    const std::size_t size_;
    mutable std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
    std::size_t open_ = 0;
};

}  // namespace quillmoth::backend::postgres
