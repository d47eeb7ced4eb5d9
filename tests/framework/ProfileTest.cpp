/*
 * Checks that integers and strings written through the profile functions read back, that a missing
 * key gives the caller's default, and that the values land in an ini file below the user's
 * configuration folder.
 */
#include "framework/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProfileTest, IntegersAndStringsPersistInTheUserIniFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Set before the first profile call, so that the values go to the temporary folder.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());

    EXPECT_EQ(GetProfileInt("Color", "ListBk", 0xFFFFFF), 0xFFFFFF);
    EXPECT_TRUE(WriteProfileInt("Color", "ListBk", 255));
    EXPECT_EQ(GetProfileInt("Color", "ListBk", 0xFFFFFF), 255);
    EXPECT_TRUE(WriteProfileString("Recent File List", "File1", "/tmp/a b.cap"));
    EXPECT_EQ(GetProfileString("Recent File List", "File1"), "/tmp/a b.cap");
    EXPECT_EQ(GetProfileString("Recent File List", "File2", "none"), "none");

    EXPECT_TRUE(QFile::exists(home.path() + "/Pacterra/Pacterra  Light.ini"));
}
