// The store's lock: where its file lies, a link in its place, and a lock
// whose file was removed or replaced while it was held. That the two builds
// exclude each other is shown by lock_across_builds.sh.
#include "represent_files/KRLFileOps.h"

#include "client/QVSystem.h"
#include "tests/support/QVTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Another program's hold of the lock, from a second open of the file.
class KOtherHolder
{
public:
    KOtherHolder() : m_hLock(QV_NO_LOCK_FILE)
    {
        QVFolder Client;
        if (Client.Open(NULL, NULL, FALSE))
            m_hLock = Client.OpenLockFile(KRL_STORE_LOCK_FILE, NULL);
    }
    ~KOtherHolder()
    {
        if (m_hLock != QV_NO_LOCK_FILE)
            QVCloseLockFile(m_hLock);
    }
    bool Lock() { return m_hLock != QV_NO_LOCK_FILE && QVTryLockFile(m_hLock); }

private:
    QVLOCK_FILE m_hLock;
};

}  // namespace

TEST(KRLStoreLock, LivesInTheClientFolderAndRefusesALinkInItsPlace)
{
    KTempFolder       Client;
    KTempFolder       Outside;
    KCurrentDirectory InClient(Client.Path());
    KLogCapture       Log;
    {
        KRLStoreLock Lock;
        ASSERT_TRUE(Lock.Lock());
        EXPECT_TRUE(Client.Exists(KRL_STORE_LOCK_FILE));
        EXPECT_FALSE(Client.Exists("logs")) << "users may delete logs/";
        EXPECT_FALSE(KOtherHolder().Lock());
    }
    EXPECT_TRUE(KOtherHolder().Lock()) << "the lock goes with its holder";

    QVRemoveLink(Client.Join(KRL_STORE_LOCK_FILE));
    if (!QVPlantLink(Outside.Join("victim"), Client.Join(KRL_STORE_LOCK_FILE)))
        GTEST_SKIP() << "no symbolic links here";
    KRLStoreLock Lock;
    EXPECT_FALSE(Lock.Lock());
    EXPECT_FALSE(KRLIsStoreBusy());
    EXPECT_TRUE(Log.Contains("The represent file store refuses its lock file " KRL_STORE_LOCK_FILE ": it is a link."));
    EXPECT_FALSE(Outside.Exists("victim")) << "made through the link";
    QVRemoveLink(Client.Join(KRL_STORE_LOCK_FILE));
}

// A nested hold finds the file of its lock gone: with nobody else holding
// the lock it takes it again on a new file; when another program has taken
// the new file meanwhile, the writer stops instead of writing beside it.
TEST(KRLStoreLock, ALockWhoseFileWasRemovedIsTakenAgainOrTheWriterStops)
{
    for (bool bOtherTakesIt : {false, true})
    {
        SCOPED_TRACE(bOtherTakesIt ? "another program takes the new file" : "nobody else writes");
        KTempFolder       Client;
        KCurrentDirectory InClient(Client.Path());
        KLogCapture       Log;
        KRLStoreLock      Outer;
        KRLStoreLock      Inner;
        KOtherHolder*     pOther = NULL;

        ASSERT_TRUE(Outer.Lock());
        // a Windows program cannot remove it while it is open; a Linux one can
        ASSERT_TRUE(QVRemoveLink(Client.Join(KRL_STORE_LOCK_FILE)));
        if (bOtherTakesIt)
        {
            pOther = new KOtherHolder;
            ASSERT_TRUE(pOther->Lock());
        }

        EXPECT_EQ(!bOtherTakesIt, Inner.Lock() != FALSE);
        EXPECT_TRUE(Log.Contains("The lock file " KRL_STORE_LOCK_FILE " was removed or replaced while it was held."));
        EXPECT_EQ(bOtherTakesIt, KRLIsStoreBusy() != FALSE);
        if (!bOtherTakesIt)
            EXPECT_FALSE(KOtherHolder().Lock()) << "the new file is locked";
        delete pOther;
    }
}
