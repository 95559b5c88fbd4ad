#include "sim/vault/PostgresBackend.h"

#include <algorithm>
#include <cstring>

#include "sim/vault/PostgresClient.h"
#include "sim/vault/VaultError.h"

namespace rc::sim::vault {

namespace {

// Any fixed number shared by every process writing to a vault database.
constexpr const char* kWriteLock = "SELECT pg_advisory_xact_lock(4711003)";

// How long a statement waits for another process's lock by default.
constexpr int kLockWaitMs = 10000;

// SQLSTATE classes and codes the vault reports as Busy.
bool isBusy(const char* state) {
  return state && (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "40001") == 0 ||
                   std::strcmp(state, "40P01") == 0 || std::strcmp(state, "57014") == 0);
}

struct ResultFree {
  void operator()(PGresult* r) const { postgresClient().clear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Whether `conninfo` holds a password (password=..., or user:password@ in a
// URI), which an error message must not repeat.
bool holdsPassword(const std::string& conninfo) {
  std::string lower = conninfo;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower.find("password") != std::string::npos) return true;
  const std::size_t scheme = lower.find("://");
  const std::size_t at = lower.find('@');
  return scheme != std::string::npos && at != std::string::npos && conninfo.find(':', scheme + 3) < at;
}

}  // namespace

std::string withoutConninfoQuotes(std::string message, const std::string& conninfo) {
  if (!holdsPassword(conninfo)) return message;
  // libpq quotes the parts of a connection string it cannot parse
  // (missing "=" after "..."), which may be pieces of the password; a
  // lone character (the "=") tells nothing.
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = message.find('"', from);
    if (open == std::string::npos) break;
    const std::size_t close = message.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::string quoted = message.substr(open + 1, close - open - 1);
    if (quoted.size() > 1 && conninfo.find(quoted) != std::string::npos) {
      message.replace(open + 1, quoted.size(), "...");
      from = open + 5;
    } else {
      from = close + 1;
    }
  }
  return message;
}

std::string withoutPassword(std::string conninfo) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  const std::size_t scheme = conninfo.find("://");
  if (scheme != std::string::npos) {
    // postgresql://user:secret@host/db?password=secret&...
    const std::size_t authority = scheme + 3;
    const std::size_t end = conninfo.find_first_of("/?", authority);
    const std::size_t at = conninfo.rfind('@', end == std::string::npos ? conninfo.size() : end);
    if (at != std::string::npos && at >= authority) {
      const std::size_t colon = conninfo.find(':', authority);
      if (colon != std::string::npos && colon < at) conninfo.replace(colon + 1, at - colon - 1, "...");
    }
  }
  for (std::size_t from = 0;;) {
    std::size_t key = std::string::npos;
    for (std::size_t i = from; i + 8 <= conninfo.size() && key == std::string::npos; ++i) {
      bool same = true;
      for (std::size_t k = 0; k < 8 && same; ++k) same = lower(conninfo[i + k]) == "password"[k];
      const bool starts = i == 0 || conninfo[i - 1] == ' ' || conninfo[i - 1] == '\t' || conninfo[i - 1] == '?' ||
                          conninfo[i - 1] == '&';
      if (same && starts) key = i;
    }
    if (key == std::string::npos) return conninfo;
    std::size_t at = key + 8;
    while (at < conninfo.size() && (conninfo[at] == ' ' || conninfo[at] == '\t')) ++at;
    if (at >= conninfo.size() || conninfo[at] != '=') {
      from = key + 8;
      continue;
    }
    ++at;
    while (at < conninfo.size() && (conninfo[at] == ' ' || conninfo[at] == '\t')) ++at;
    std::size_t end = at;
    if (end < conninfo.size() && conninfo[end] == '\'') {
      for (++end; end < conninfo.size() && conninfo[end] != '\''; ++end)
        if (conninfo[end] == '\\') ++end;
      end = std::min(end + 1, conninfo.size());
    } else {
      while (end < conninfo.size() && conninfo[end] != ' ' && conninfo[end] != '\t' && conninfo[end] != '&') ++end;
    }
    conninfo.replace(at, end - at, "...");
    from = at + 3;
  }
}

std::string numberedPlaceholders(std::string_view sql) {
  std::string out;
  int n = 0;
  for (char c : sql) {
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

void PostgresBackend::Closer::operator()(pg_conn* c) const { postgresClient().finish(c); }

PostgresBackend::PostgresBackend(const std::string& conninfo)
    : pq_(postgresClient()), conn_(pq_.connectdb(conninfo.c_str())) {
  if (!conn_) throw VaultError(ErrorKind::Storage, "cannot reach the PostgreSQL server: out of memory");
  if (pq_.status(conn_.get()) != CONNECTION_OK)
    throw VaultError(ErrorKind::Storage, "cannot reach the PostgreSQL server of this vault: " +
                                             withoutConninfoQuotes(trimmed(pq_.errorMessage(conn_.get())), conninfo));
  database_ = pq_.db(conn_.get());
  setLockWait(kLockWaitMs);
  run("SET client_min_messages = warning");
}

PostgresBackend::~PostgresBackend() = default;

std::string PostgresBackend::describe() const { return "the PostgreSQL database " + database_; }

std::vector<SqlRow> PostgresBackend::run(std::string_view sql, const std::vector<SqlValue>& params) {
  std::string text = numberedPlaceholders(sql);
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const SqlValue& p : params) values.push_back(p ? p->c_str() : nullptr);
  Result r(pq_.execParams(conn_.get(), text.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0));
  ExecStatusType status = r ? pq_.resultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const char* state = r ? pq_.resultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    std::string detail = trimmed(pq_.errorMessage(conn_.get()));
    if (isBusy(state))
      throw VaultError(ErrorKind::Busy, "the vault is busy: another process holds " + describe() + " locked; try again");
    if (pq_.status(conn_.get()) != CONNECTION_OK)
      throw VaultError(ErrorKind::Storage, "lost the connection to " + describe() + ": " + detail);
    if (state && std::strncmp(state, "XX", 2) == 0)
      throw VaultError(ErrorKind::Damaged, describe() + " is damaged (" + detail + ")");
    throw VaultError(ErrorKind::Storage, "using " + describe() + " failed: " + detail);
  }
  std::vector<SqlRow> rows;
  int nrows = pq_.ntuples(r.get()), ncols = pq_.nfields(r.get());
  rows.reserve(static_cast<std::size_t>(nrows));
  for (int i = 0; i < nrows; ++i) {
    SqlRow row;
    for (int c = 0; c < ncols; ++c) {
      if (pq_.getisnull(r.get(), i, c)) row.emplace_back(std::nullopt);
      else row.emplace_back(std::string(pq_.getvalue(r.get(), i, c), static_cast<std::size_t>(pq_.getlength(r.get(), i, c))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void PostgresBackend::setLockWait(int milliseconds) {
  run("SET lock_timeout = " + std::to_string(milliseconds));
}

void PostgresBackend::begin(bool write) {
  run(write ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ");
  if (!write) return;
  try {
    run(kWriteLock);
  } catch (...) {
    rollback();
    throw;
  }
}

void PostgresBackend::commit() { run("COMMIT"); }

void PostgresBackend::rollback() noexcept {
  if (pq_.transactionStatus(conn_.get()) == PQTRANS_IDLE) return;
  Result r(pq_.exec(conn_.get(), "ROLLBACK"));
}

}  // namespace rc::sim::vault
