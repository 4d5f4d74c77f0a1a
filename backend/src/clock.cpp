/*
 * Supplies the current time and rewrites timestamps into one fixed UTC text form. now_iso and
 * normalize_timestamp both finish in format, so their results share the same width and layout, and
 * for four-digit years comparing the texts also compares the times.
 */
#include "quillmoth/backend/clock.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace quillmoth::backend {
namespace {

// Expects micros from 0 to 999999, since a larger number would widen the six-digit fraction. tm
// counts years from 1900 and months from 0, hence the two additions.
std::string format(std::int64_t seconds, int micros) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d+00:00", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
    return text;
}

// Reads exactly count digits and checks the bounds itself. After a false result, out may hold a
// partial number and must not be used.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string now_iso() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return format(micros / 1000000, static_cast<int>(micros % 1000000));
}

// Returns nullopt for text it cannot parse in full. For example, "2024-03-01T01:30:00.5+02:00"
// gives 500000 micros and an offset of 7200, so the result is "2024-02-29T23:30:00.500000+00:00".
std::optional<std::string> normalize_timestamp(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != ' ') || !digits(text, 11, 2, hour) || text[13] != ':' ||
        !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    // timegm rolls fields over instead of failing, so month 13 would silently become January of
    // the next year. Second 60 is let through for leap seconds and rolls into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    std::size_t at = 19;
    int micros = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        // The first digit is worth 100000 micros and each later one a tenth of that. After six
        // digits the scale is 0, so further digits are read but dropped, not rounded.
        int scale = 100000;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            micros += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    int offset = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh = 0, om = 0;
        if (!digits(text, at + 1, 2, oh)) return std::nullopt;
        std::size_t next = at + 3;
        // The colon and the minutes are optional: "+02", "+0200" and "+02:00" all mean 7200
        // seconds.
        if (next < text.size() && text[next] == ':') ++next;
        if (next < text.size()) {
            if (!digits(text, next, 2, om)) return std::nullopt;
            next += 2;
        }
        offset = (text[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        at = next;
    }
    // Leftover characters make the whole text invalid. Text with no zone at all passes and counts
    // as UTC.
    if (at != text.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    const std::int64_t seconds = static_cast<std::int64_t>(timegm(&tm)) - offset;
    return format(seconds, micros);
}

}  // namespace quillmoth::backend
