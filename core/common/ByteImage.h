// Little-endian byte images of the persisted records.
//
// A record is a plain struct whose persisted fields are listed, with their
// byte offsets, in a static `Fields()` table. `DecodeRecord` reads a record
// from its file image, `EncodeRecord` writes it back. The struct also keeps
// the last image it was read from (`Image`), so reserved and unknown bytes
// survive a read followed by a write unchanged. `LayoutIsValid` checks at
// compile time that every field lies inside the record and that no two
// fields overlap.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace korvalin {

// ---------------------------------------------------------------- scalars

template <class T>
T LoadLE(const std::uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::array<std::uint8_t, sizeof(T)> b;
    std::memcpy(b.data(), p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
    T v;
    std::memcpy(&v, b.data(), sizeof(T));
    return v;
}

template <class T>
void StoreLE(std::uint8_t* p, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::array<std::uint8_t, sizeof(T)> b;
    std::memcpy(b.data(), &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
    std::memcpy(p, b.data(), sizeof(T));
}

// ------------------------------------------------------------ fixed text

// A zero-terminated character array of N bytes, kept byte for byte so that
// whatever follows the terminator in a stored file is written back as read.
template <std::size_t N>
struct TFixedText {
    std::array<char, N> Bytes{};

    TFixedText() = default;
    TFixedText(std::string_view s) { Assign(s); }  // NOLINT: texts are assigned freely

    // The text up to the first zero byte (or all N bytes when there is none).
    std::string Str() const {
        const auto end = std::find(Bytes.begin(), Bytes.end(), '\0');
        return std::string(Bytes.begin(), end);
    }
    // Stores at most N-1 characters, then zero bytes to the end.
    void Assign(std::string_view s) {
        const std::size_t n = std::min(s.size(), N - 1);
        std::fill(Bytes.begin(), Bytes.end(), '\0');
        std::copy_n(s.data(), n, Bytes.begin());
    }
    TFixedText& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    bool Terminated() const { return std::find(Bytes.begin(), Bytes.end(), '\0') != Bytes.end(); }
    bool operator==(std::string_view s) const { return Terminated() && Str() == s; }
    static constexpr std::size_t Capacity = N;
};

// ------------------------------------------------------------ field codecs

// How a field's member is stored:
//   Plain      - the member's own type and size;
//   Saturate32 - an int64 member stored as int32, clamped to the int32 range
//                (sizes and counts that outgrow the 32-bit fields of old layouts);
//   Low32      - an int64 member stored as its low 32 bits (running counters).
enum class TStore { Plain, Saturate32, Low32 };

template <class M, TStore S = TStore::Plain>
struct TFieldCodec;

template <class M>
    requires std::is_arithmetic_v<M>
struct TFieldCodec<M, TStore::Plain> {
    static constexpr std::size_t Size(std::size_t /*stride*/) { return sizeof(M); }
    static void Load(const std::uint8_t* p, std::size_t, M& m) { m = LoadLE<M>(p); }
    static void Store(std::uint8_t* p, std::size_t, const M& m) { StoreLE<M>(p, m); }
};

template <>
struct TFieldCodec<std::int64_t, TStore::Saturate32> {
    static constexpr std::size_t Size(std::size_t) { return 4; }
    static void Load(const std::uint8_t* p, std::size_t, std::int64_t& m) { m = LoadLE<std::int32_t>(p); }
    static void Store(std::uint8_t* p, std::size_t, const std::int64_t& m) {
        const auto v = std::clamp<std::int64_t>(m, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max());
        StoreLE<std::int32_t>(p, static_cast<std::int32_t>(v));
    }
};

template <>
struct TFieldCodec<std::int64_t, TStore::Low32> {
    static constexpr std::size_t Size(std::size_t) { return 4; }
    static void Load(const std::uint8_t* p, std::size_t, std::int64_t& m) { m = LoadLE<std::int32_t>(p); }
    static void Store(std::uint8_t* p, std::size_t, const std::int64_t& m) {
        StoreLE<std::uint32_t>(p, static_cast<std::uint32_t>(static_cast<std::uint64_t>(m)));
    }
};

template <std::size_t N>
struct TFieldCodec<TFixedText<N>, TStore::Plain> {
    static constexpr std::size_t Size(std::size_t) { return N; }
    static void Load(const std::uint8_t* p, std::size_t, TFixedText<N>& m) { std::memcpy(m.Bytes.data(), p, N); }
    static void Store(std::uint8_t* p, std::size_t, const TFixedText<N>& m) { std::memcpy(p, m.Bytes.data(), N); }
};

// An array of scalars, one every `stride` bytes (stride 0: packed).
template <class E, std::size_t K>
struct TFieldCodec<std::array<E, K>, TStore::Plain> {
    static constexpr std::size_t Step(std::size_t stride) { return stride ? stride : sizeof(E); }
    static constexpr std::size_t Size(std::size_t stride) { return (K - 1) * Step(stride) + sizeof(E); }
    static void Load(const std::uint8_t* p, std::size_t stride, std::array<E, K>& m) {
        for (std::size_t i = 0; i < K; ++i) m[i] = LoadLE<E>(p + i * Step(stride));
    }
    static void Store(std::uint8_t* p, std::size_t stride, const std::array<E, K>& m) {
        for (std::size_t i = 0; i < K; ++i) StoreLE<E>(p + i * Step(stride), m[i]);
    }
};

// One entry of a record's field table.
template <class R, class M, TStore S = TStore::Plain>
struct TField {
    using Record = R;
    using Member = M;
    using Codec = TFieldCodec<M, S>;
    const char* Name;
    M R::*Pointer;
    std::size_t Offset;
    std::size_t Stride = 0;

    constexpr std::size_t Size() const { return Codec::Size(Stride); }
    constexpr std::size_t End() const { return Offset + Size(); }
    void Load(const std::uint8_t* image, R& r) const { Codec::Load(image + Offset, Stride, r.*Pointer); }
    void Store(std::uint8_t* image, const R& r) const { Codec::Store(image + Offset, Stride, r.*Pointer); }
};

template <TStore S = TStore::Plain, class R, class M>
constexpr TField<R, M, S> Field(const char* name, M R::*pointer, std::size_t offset, std::size_t stride = 0) {
    return TField<R, M, S>{name, pointer, offset, stride};
}

// --------------------------------------------------------- record codecs

template <class R>
constexpr bool LayoutIsValid() {
    constexpr auto fields = R::Fields();
    constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
    std::array<std::size_t, n> begin{}, end{};
    std::size_t k = 0;
    std::apply([&](const auto&... f) { ((begin[k] = f.Offset, end[k] = f.End(), ++k), ...); }, fields);
    for (std::size_t i = 0; i < n; ++i) {
        if (end[i] > R::Size) return false;
        for (std::size_t j = i + 1; j < n; ++j)
            if (begin[i] < end[j] && begin[j] < end[i]) return false;
    }
    return true;
}

template <class R>
void DecodeRecord(const std::uint8_t* src, R& r) {
    std::memcpy(r.Image.data(), src, R::Size);
    std::apply([&](const auto&... f) { (f.Load(src, r), ...); }, R::Fields());
}

template <class R>
void EncodeRecord(const R& r, std::uint8_t* dst) {
    std::memcpy(dst, r.Image.data(), R::Size);
    std::apply([&](const auto&... f) { (f.Store(dst, r), ...); }, R::Fields());
}

template <class R>
std::array<std::uint8_t, R::Size> EncodeRecord(const R& r) {
    std::array<std::uint8_t, R::Size> out;
    EncodeRecord(r, out.data());
    return out;
}

// Every text field of the record holds a terminator.
template <class R>
bool TextsTerminated(const R& r) {
    bool ok = true;
    std::apply(
        [&](const auto&... f) {
            (
                [&] {
                    using M = typename std::remove_cvref_t<decltype(f)>::Member;
                    if constexpr (requires(const M& m) { m.Terminated(); })
                        if (!(r.*(f.Pointer)).Terminated()) ok = false;
                }(),
                ...);
        },
        R::Fields());
    return ok;
}

// Declares the image a record keeps; Size is the persisted length.
#define KORVALIN_RECORD_IMAGE(N)                   \
    static constexpr std::size_t Size = (N);       \
    std::array<std::uint8_t, (N)> Image {}

}  // namespace korvalin
