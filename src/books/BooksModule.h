#pragma once

class BookServer;
class SecretStore;

// The address books' module, tarnivel-books.so: the CardDAV client and the
// secret service's client, with Qt Network and QtKeychain behind them, which
// the program loads the first time a book is looked for or synced, so that
// they cost its start nothing. Its one entry point makes both, once, for the
// program's life; the version in its name changes with the interfaces.
namespace BooksModule {

inline constexpr char EntryName[] = "tarnivel_books_services_1";
// A test hook: names the module's file instead of the lookup.
inline constexpr char PathVariable[] = "TARNIVEL_BOOKS_MODULE";

using Entry = void (*)(BookServer** server, SecretStore** secrets);

} // namespace BooksModule
