#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>

namespace dztest {

// Runs the event loop until cond() holds or timeoutMs passes; returns cond().
// Tests wait for conditions, never for fixed times.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 5000);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace dztest
