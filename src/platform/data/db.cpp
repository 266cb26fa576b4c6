// Backend choice, the parameter scanner and value formatting shared by the
// database backends.
#include "db.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "db_backends.h"

namespace plat {

namespace {

// The prefix must be given in lower case, since only s is folded: "PG:host=x" matches "pg:".
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Every byte from 0x80 up counts as a letter, so a name with UTF-8 characters stays in one piece.
bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

}  // namespace

DbBackend DbBackendOf(std::string_view conn) {
  if (StartsWithNoCase(conn, "postgresql://") || StartsWithNoCase(conn, "postgres://") ||
      StartsWithNoCase(conn, "pg:"))
    return DbBackend::PostgreSQL;
  return DbBackend::SQLite;
}

std::unique_ptr<DbConnection> DbConnection::Open(std::string_view conn, std::string& error) {
  error.clear();
  if (DbBackendOf(conn) == DbBackend::PostgreSQL) {
    // Only the "pg:" marker is cut, as libpq reads the URI forms itself and needs their scheme:
    // "pg:host=a" goes on as "host=a".
    if (StartsWithNoCase(conn, "pg:")) conn.remove_prefix(3);
    return OpenPostgres(conn, error);
  }
  if (StartsWithNoCase(conn, "sqlite:")) conn.remove_prefix(7);
  return OpenSqlite(conn, error);
}

bool DbConnection::ResetSession(std::string& error) {
  return !InTransaction() || Exec("rollback", error);
}

// Steps to the end and drops any rows; the message is copied out before st goes away with it.
bool DbConnection::Exec(std::string_view sql, std::string& error) {
  auto st = Prepare(sql, error);
  if (!st) return false;
  for (;;) {
    switch (st->Step()) {
      case DbStep::Row: continue;
      case DbStep::Done: return true;
      case DbStep::Error: error = st->Error(); return false;
    }
  }
}

// Walks the text once, each branch taking a whole token, so a colon inside quotes or comments is
// not seen as a parameter. With positional, "select :a, :b, :a" gives "select $1, $2, $1" and the
// names a, b; without it only the names are collected.
DbSqlScan DbScanParams(std::string_view sql, bool positional) {
  DbSqlScan out;
  if (positional) out.sql.reserve(sql.size() + 8);
  const std::size_t n = sql.size();
  std::size_t i = 0;
  auto copy = [&](std::size_t from, std::size_t to) {
    if (positional) out.sql.append(sql.substr(from, to - from));
  };
  while (i < n) {
    const char c = sql[i];
    std::size_t start = i;
    if (c == '\'' || c == '"') {
      // Quoted text or name; a doubled quote stays inside. A string with an
      // E prefix takes backslash escapes.
      const bool backslash = c == '\'' && i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                             (i < 2 || !IsNameChar(sql[i - 2]));
      ++i;
      while (i < n) {
        if (backslash && sql[i] == '\\' && i + 1 < n) {
          i += 2;
          continue;
        }
        if (sql[i] == c) {
          if (i + 1 < n && sql[i + 1] == c) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      copy(start, i);
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      while (i < n && sql[i] != '\n') ++i;
      copy(start, i);
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 0;
      while (i < n) {
        if (sql[i] == '/' && i + 1 < n && sql[i + 1] == '*') {
          ++depth;
          i += 2;
        } else if (sql[i] == '*' && i + 1 < n && sql[i + 1] == '/') {
          i += 2;
          if (--depth == 0) break;
        } else {
          ++i;
        }
      }
      copy(start, i);
    } else if (c == '$' && (i == 0 || !IsNameChar(sql[i - 1]))) {
      // Dollar quoting: $tag$ ... $tag$ (a "$1" is no tag and passes).
      std::size_t j = i + 1;
      const bool digit = j < n && std::isdigit(static_cast<unsigned char>(sql[j]));
      while (!digit && j < n && IsNameChar(sql[j])) ++j;
      if (!digit && j < n && sql[j] == '$') {
        // The tag includes both dollar signs, "$$" being the shortest; the body ends at its next
        // occurrence, or at the end of the text when there is none.
        const std::string_view tag = sql.substr(i, j - i + 1);
        const std::size_t end = sql.find(tag, j + 1);
        i = end == std::string_view::npos ? n : end + tag.size();
      } else {
        i = i + 1;
      }
      copy(start, i);
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      // Both colons go at once, or the second would make a parameter of the type in "x::int".
      i += 2;  // a cast
      copy(start, i);
    } else if (c == ':' && i + 1 < n && IsNameStart(sql[i + 1])) {
      std::size_t j = i + 1;
      while (j < n && IsNameChar(sql[j])) ++j;
      std::string name(sql.substr(i + 1, j - i - 1));
      // A repeated name keeps its first index, so it is bound once; a new one gets index
      // names.size() and is added.
      std::size_t index = 0;
      while (index < out.names.size() && out.names[index] != name) ++index;
      if (index == out.names.size()) out.names.push_back(std::move(name));
      if (positional) {
        out.sql += '$';
        out.sql += std::to_string(index + 1);
      }
      i = j;
    } else {
      // A colon before a digit lands here too, so the slice in "a[1:2]" passes unchanged.
      ++i;
      copy(start, i);
    }
  }
  return out;
}

Utf8String DbFormatReal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return Utf8String(buf, r.ptr);
}

Utf8String DbNormalizeDateTime(std::string_view s) {
  auto digits = [&](std::size_t from, std::size_t count) {
    if (s.size() < from + count) return false;
    for (std::size_t k = from; k < from + count; ++k)
      if (!std::isdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
  };
  const bool date = s.size() >= 10 && digits(0, 4) && s[4] == '-' && digits(5, 2) && s[7] == '-' && digits(8, 2);
  if (!date) return Utf8String(s);
  Utf8String out(s.substr(0, 10));
  // Fractions and zone offsets are cut, not converted: "2024-01-02T03:04:05.123+08" gives
  // "2024-01-02 03:04:05".
  if (s.size() >= 19 && (s[10] == ' ' || s[10] == 'T') && digits(11, 2) && s[13] == ':' &&
      digits(14, 2) && s[16] == ':' && digits(17, 2)) {
    out += ' ';
    out.append(s.substr(11, 8));
  } else if (s.size() >= 16 && (s[10] == ' ' || s[10] == 'T') && digits(11, 2) &&
             s[13] == ':' && digits(14, 2)) {
    out += ' ';
    out.append(s.substr(11, 5));
    out += ":00";
  } else {
    out += " 00:00:00";
  }
  return out;
}

// A first letter of t, y, f or n decides; otherwise "0.00" and "-0" hold only skipped characters
// and give "0", while "0.5" gives "1".
Utf8String DbNormalizeBool(std::string_view s) {
  if (s.empty()) return "0";
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  if (c == 't' || c == 'y') return "1";
  if (c == 'f' || c == 'n') return "0";
  // Numbers: anything but zero is true.
  for (char d : s)
    if (d != '0' && d != '.' && d != '-' && d != '+' && d != ' ') return "1";
  return "0";
}

// Two digits per byte, high half first: 0x0A 0xF3 gives "0AF3". With len 0 data is not read and
// may be null.
Utf8String DbHex(const void* data, std::size_t len) {
  static const char kHex[] = "0123456789ABCDEF";
  Utf8String out;
  out.reserve(len * 2);
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < len; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}

}  // namespace plat
