// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Network tests that need a silent or unreachable computer, or that look names up, run in mount
// and network namespaces of their own: only a loopback interface, and /etc/resolv.conf naming a
// DNS server on 127.0.0.1 that never answers. No query, broadcast or connection leaves the machine.

#include <QString>

namespace bravikon::test {

// Moves this process into its own namespaces. Call first thing in main, before any thread starts.
// Empty on success, else why it could not be done (not root, no namespaces here).
QString EnterPrivateNetwork();

// Why the namespaces could not be made, or empty: what EnterPrivateNetwork returned.
QString PrivateNetworkUnavailable();

// A host name nothing can find: the private DNS server never answers for it.
QString SilentDnsName();

} // namespace bravikon::test

// A test main that enters the private network first; tests skip with the reason when it failed.
#define BRAVIKON_PRIVATE_NETWORK_MAIN(TestObject)                                                            \
    int main(int argc, char** argv) {                                                                        \
        bravikon::test::EnterPrivateNetwork();                                                               \
        QApplication app(argc, argv);                                                                        \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
