/*
 * Rewrites chosen parts of a zip archive on disk by reading the whole file into memory, walking
 * its central directory from the end record and rebuilding every entry into a new byte buffer.
 * Entries that `wanted` accepts are decoded (stored or raw deflate) and passed to `edit`. Only a
 * changed text is deflated again, with a new CRC and new sizes; every other entry keeps its packed
 * bytes. Each entry gets a fresh local header, the central records follow with patched offsets,
 * then a new end record, and the buffer replaces the file.
 */
#include "common/ZipPartEditor.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace korvalin {

namespace {

using TBytes = std::vector<std::uint8_t>;

// Reads a little-endian value of `bytes` bytes at `at`, starting from the highest byte; bytes 50
// 4B 05 06 give 0x06054b50. The caller must keep at + bytes inside b.
std::uint32_t Get(const TBytes& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Appends v as `bytes` little-endian bytes: Put(b, 0x1234, 2) appends 34 12.
void Put(TBytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Negative window bits select raw deflate, with no zlib header, as zip entries hold it. Output is
// sized to the size the directory records, and success needs both the stream end and exactly that
// many bytes.
bool Inflate(const std::uint8_t* data, std::size_t size, std::size_t expected, std::string& out) {
    out.assign(expected, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const bool ok = r == Z_STREAM_END && z.total_out == expected;
    inflateEnd(&z);
    return ok;
}

// A buffer of deflateBound size lets the single Z_FINISH call finish; out is then cut to the bytes
// produced.
bool Deflate(const std::string& text, TBytes& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(text.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

// The central record is kept apart because its local-header offset is known only after all entries
// are laid out.
struct TEntry {
    TBytes Central;  // the central directory record, offsets to be set
    TBytes Local;    // local header and data
};

}  // namespace

TResult TZipPartEditor::Rewrite(const std::string& path, const std::function<bool(const std::string&)>& wanted,
                                const TEdit& edit) {
    auto fail = [&](const std::string& why) { return TResult::Failure(path + ": " + why); };
    TBytes zip;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("cannot be read");
        zip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The end-of-central-directory record: the last 22 bytes (no comment).
    if (zip.size() < 22 || Get(zip, zip.size() - 22, 4) != 0x06054b50u) return fail("not a plain zip archive");
    // Entry count sits at end+10 and the central directory's start offset at end+16.
    const std::size_t end = zip.size() - 22;
    const std::uint32_t count = Get(zip, end + 10, 2);
    std::size_t at = Get(zip, end + 16, 4);

    std::vector<TEntry> entries;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Every central record has a fixed 46-byte part, followed by name, extra field and
        // comment.
        if (at + 46 > end || Get(zip, at, 4) != 0x02014b50u) return fail("damaged central directory");
        // Central record fields: method at 10, CRC 16, packed size 20, plain size 24, name, extra
        // and comment lengths at 28/30/32, and local header offset at 42.
        const std::uint32_t method = Get(zip, at + 10, 2);
        const std::uint32_t packed = Get(zip, at + 20, 4), plain = Get(zip, at + 24, 4);
        const std::uint32_t nameLength = Get(zip, at + 28, 2), extra = Get(zip, at + 30, 2),
                            comment = Get(zip, at + 32, 2);
        const std::uint32_t local = Get(zip, at + 42, 4);
        const std::size_t recordSize = 46 + nameLength + extra + comment;
        if (at + recordSize > end) return fail("damaged central directory");
        const std::string name(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                               zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + nameLength));
        if (local + 30 > end || Get(zip, local, 4) != 0x04034b50u) return fail("damaged entry " + name);
        // Data follows the 30-byte local header and the local name and extra lengths, which can
        // differ from the central ones.
        const std::size_t data = local + 30 + Get(zip, local + 26, 2) + Get(zip, local + 28, 2);
        if (data + packed > end) return fail("damaged entry " + name);

        TEntry e;
        e.Central.assign(zip.begin() + static_cast<std::ptrdiff_t>(at),
                         zip.begin() + static_cast<std::ptrdiff_t>(at + recordSize));
        const std::uint8_t* bytes = zip.data() + data;
        TBytes body(bytes, bytes + packed);
        // Entries that are not edited keep the original CRC, sizes and bytes.
        std::uint32_t crc = Get(zip, at + 16, 4), packedOut = packed, plainOut = plain;
        if (wanted(name)) {
            std::string text;
            if (method == 0) text.assign(reinterpret_cast<const char*>(bytes), packed);
            else if (method != 8 || !Inflate(bytes, packed, plain, text)) return fail("cannot read entry " + name);
            const std::string changed = edit(name, text);
            // An unchanged text keeps its original packed bytes and method.
            if (changed != text) {
                if (!Deflate(changed, body)) return fail("cannot write entry " + name);
                crc = static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(changed.data()),
                                                       static_cast<uInt>(changed.size())));
                packedOut = static_cast<std::uint32_t>(body.size());
                plainOut = static_cast<std::uint32_t>(changed.size());
                // The method becomes deflate (8) even for an entry that was stored.
                const std::uint16_t deflated = 8;
                e.Central[10] = static_cast<std::uint8_t>(deflated);
                e.Central[11] = 0;
            }
        }
        // A fresh local header: sizes and CRC known, no data descriptor.
        e.Local.assign(zip.begin() + static_cast<std::ptrdiff_t>(local),
                       zip.begin() + static_cast<std::ptrdiff_t>(local + 30));
        // Bit 3 (data descriptor) is cleared because CRC and sizes now sit in the header. Only
        // `packed` data bytes are copied, so no descriptor follows.
        const std::uint32_t flags = Get(zip, local + 6, 2) & ~0x0008u;
        e.Local[6] = static_cast<std::uint8_t>(flags);
        e.Local[7] = static_cast<std::uint8_t>(flags >> 8);
        // The local method copies the central one so both agree.
        e.Local[8] = e.Central[10];
        e.Local[9] = e.Central[11];
        auto set = [](TBytes& b, std::size_t pos, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b[pos + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        set(e.Local, 14, crc);
        set(e.Local, 18, packedOut);
        set(e.Local, 22, plainOut);
        // The local name comes from the central record and the extra field is dropped, which can
        // move data offsets; the second pass recomputes them.
        e.Local[26] = static_cast<std::uint8_t>(nameLength);
        e.Local[27] = static_cast<std::uint8_t>(nameLength >> 8);
        e.Local[28] = e.Local[29] = 0;  // no extra field
        e.Local.insert(e.Local.end(), name.begin(), name.end());
        e.Local.insert(e.Local.end(), body.begin(), body.end());
        // The central record gets the same cleared flags, CRC and sizes.
        e.Central[8] = static_cast<std::uint8_t>(flags);
        e.Central[9] = static_cast<std::uint8_t>(flags >> 8);
        set(e.Central, 16, crc);
        set(e.Central, 20, packedOut);
        set(e.Central, 24, plainOut);
        entries.push_back(std::move(e));
        at += recordSize;
    }

    TBytes out;
    std::vector<std::uint32_t> offsets;
    // Local entries are laid out back to back in directory order, so bytes that no entry
    // references are dropped.
    for (const TEntry& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), e.Local.begin(), e.Local.end());
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        TBytes c = entries[k].Central;
        // Patches the local-header offset at 42 with the entry's new position.
        for (int i = 0; i < 4; ++i) c[42 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offsets[k] >> (8 * i));
        out.insert(out.end(), c.begin(), c.end());
    }
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
    // Signature, both disk numbers 0, entries on this disk and in total, directory size, directory
    // offset and comment length 0.
    Put(out, 0x06054b50u, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, count, 2);
    Put(out, count, 2);
    Put(out, directorySize, 4);
    Put(out, directory, 4);
    Put(out, 0, 2);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    file.close();
    // The stream state is checked after close, so a failed write or a failed flush both fail.
    if (!file) return fail("cannot be written");
    return TResult::Success();
}

}  // namespace korvalin
