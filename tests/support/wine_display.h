#pragma once
// Under Wine each program that starts on the prefix's virtual desktop rewrites Wine's records of
// the displays, and a display query in another program meanwhile can fail or miss the display
// (QueryDisplayConfig gives 31 or no path of the display, Direct3DCreate9 finds no adapter). A
// real PC changes those records only when its displays change. A test's query of the test display
// that ended so is made again a second later, five times in all at most, and says so on standard
// output with what it showed; the last one counts, so a query that always fails still fails its
// test. The pause lets a burst of program starts beside the test pass.
#include <windows.h>

#include <iostream>
#include <string>

constexpr int kWineDisplayQueries = 5;
constexpr DWORD kWineDisplayPauseMs = 1000;

// Makes query until found(its result) holds, at most kWineDisplayQueries times, and gives the last
// result; shown(result) is what a query that missed the display showed.
template <typename Query, typename Found, typename Shown>
auto QueryWinesDisplay(const std::string& what, Query query, Found found, Shown shown)
    -> decltype(query()) {
  for (int attempt = 1;; ++attempt) {
    auto result = query();
    if (found(result) || attempt == kWineDisplayQueries) return result;
    std::cout << what << ", query " << attempt << ", met Wine's passing display failure and is made"
              << " again; it showed:\n"
              << shown(result) << std::endl;
    Sleep(kWineDisplayPauseMs);
  }
}
