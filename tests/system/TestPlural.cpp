// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Plural.h"

#include <QtTest>

using namespace bravikon;

class TestPlural : public QObject {
    Q_OBJECT

private slots:
    void plural_data();
    void plural();
};

// The rows follow the Russian plural rules. A number ending in 1, but not in 11, takes "вопрос";
// one ending in 2–4, but not in 12–14, takes "вопроса". All the rest take "вопросов": 0, 5–20, 25,
// and 111–114 such as 112.
void TestPlural::plural_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("word");
    for (int n : {1, 21, 101, 1001})
        QTest::addRow("%d", n) << n << "вопрос";
    for (int n : {2, 3, 4, 22, 34, 102})
        QTest::addRow("%d", n) << n << "вопроса";
    for (int n : {0, 5, 11, 12, 13, 14, 19, 20, 25, 111, 112, 114})
        QTest::addRow("%d", n) << n << "вопросов";
}

void TestPlural::plural() {
    QFETCH(int, n);
    QFETCH(QString, word);
    QCOMPARE(QuestionsWord(n), word);
    // Only CountOf's leading number is checked: the first space-separated field must be n itself.
    // Which word it picks is not compared here.
    QCOMPARE(CountOf(n, "запись", "записи", "записей").section(' ', 0, 0), QString::number(n));
}

QTEST_APPLESS_MAIN(TestPlural)
#include "TestPlural.moc"
