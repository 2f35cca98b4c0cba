#pragma once

#include <QString>

#include <utility>
#include <variant>

// What a call that can fail gives back: its value, or why it failed. The
// reason is a message for the user as it is shown; a caller that must tell
// failures apart gets an error type of its own with a kind to branch on
// (never a comparison of messages).
//
//     Result<Contacts> read = readContacts(bytes);
//     if (!read)
//         return report(read.error().message);
//     use(read.value());
struct Failure
{
    QString message;
};

template <typename T, typename E = Failure> class [[nodiscard]] Result
{
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {} // NOLINT: implicit
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {} // NOLINT: implicit

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const E& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, E> m_state;
};

// A call that gives nothing back but can fail.
template <typename E> class [[nodiscard]] Result<void, E>
{
public:
    Result() = default;
    Result(E error) : m_error(std::move(error)), m_failed(true) {} // NOLINT: implicit

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const E& error() const { return m_error; }

private:
    E m_error{};
    bool m_failed = false;
};
