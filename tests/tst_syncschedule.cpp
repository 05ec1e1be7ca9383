/*
 * Replays sequences of sync outcomes into a fresh SyncSchedule and checks the wait it then gives.
 * Failures in a row lengthen the wait from 15 to 30 to 60 minutes, a success resets it, and a
 * refusal stops automatic syncs until a success or userActed().
 */
#include "sync/SyncSchedule.h"

#include <QTest>

#include <vector>

using namespace tavio::sync;
using Outcome = SyncSchedule::Outcome;
using std::chrono::minutes;

// QTest keeps column values by meta-type, so both types must be declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(std::vector<Outcome>)
Q_DECLARE_METATYPE(std::optional<minutes>)

class TestSyncSchedule : public QObject
{
    Q_OBJECT

private slots:
    void nextWait_data()
    {
        QTest::addColumn<std::vector<Outcome>>("outcomes");
        QTest::addColumn<std::optional<minutes>>("wait");
        const auto F = Outcome::Failed;
        const auto S = Outcome::Succeeded;
        const auto R = Outcome::Refused;
        QTest::newRow("none yet") << std::vector<Outcome> {} << std::optional(minutes(15));
        QTest::newRow("succeeded") << std::vector { S } << std::optional(minutes(15));
        QTest::newRow("one failure") << std::vector { F } << std::optional(minutes(15));
        QTest::newRow("two failures") << std::vector { F, F } << std::optional(minutes(30));
        QTest::newRow("three failures: an hour")
            << std::vector { F, F, F } << std::optional(minutes(60));
        // Guards the cap over a long run: doubling without one would give 15 * 2^39 minutes here.
        QTest::newRow("many failures: still an hour")
            << std::vector<Outcome>(40, F) << std::optional(minutes(60));
        QTest::newRow("success after failures starts over")
            << std::vector { F, F, F, S } << std::optional(minutes(15));
        QTest::newRow("failure after success starts at the first step")
            << std::vector { F, F, S, F } << std::optional(minutes(15));
        // An empty optional means no automatic sync is due, which differs from a wait of zero.
        QTest::newRow("refused: none") << std::vector { R } << std::optional<minutes>();
        QTest::newRow("refused stays after a failure")
            << std::vector { R, F } << std::optional<minutes>();
        QTest::newRow("a success after refused (the user's sync) resumes")
            << std::vector { R, S } << std::optional(minutes(15));
    }
    void nextWait()
    {
        QFETCH(const std::vector<Outcome>, outcomes);
        QFETCH(const std::optional<minutes>, wait);
        SyncSchedule schedule;
        for (const Outcome outcome : outcomes) {
            schedule.record(outcome);
        }
        QCOMPARE(schedule.nextWait(), wait);
        // Both accessors must agree: automatic() is true exactly when there is a wait.
        QCOMPARE(schedule.automatic(), wait.has_value());
    }

    void userActingResumesAutomaticSyncs()
    {
        SyncSchedule schedule;
        schedule.record(Outcome::Failed);
        schedule.record(Outcome::Failed);
        // Must not count as a third failure, or the wait checked at the end would be 60 minutes,
        // not 30.
        schedule.record(Outcome::Refused);
        QVERIFY(!schedule.automatic());
        schedule.userActed();
        QVERIFY(schedule.automatic());
        // The failures before still count: the server was away then.
        QCOMPARE(schedule.nextWait(), std::optional(minutes(30)));
    }
};

QTEST_GUILESS_MAIN(TestSyncSchedule)
#include "tst_syncschedule.moc"
