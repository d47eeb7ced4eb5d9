// The adapter information dialog over fake device lists and over the real one.
#include "capture/NetworkAdaptersDlg.h"

#include "FakeDeviceList.h"
#include "MessageRecorder.h"
#include "res/analyser/Artwork.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>

#include <ifaddrs.h>
#include <net/if.h>

namespace {
using Row = std::vector<QString>;

std::vector<Row> rowsOf(const QTableWidget* list)
{
    std::vector<Row> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        Row row;
        for (int c = 0; c < list->columnCount(); ++c)
            row.push_back(list->item(r, c) ? list->item(r, c)->text() : QStringLiteral("<none>"));
        rows.push_back(row);
    }
    return rows;
}

// A device list with every kind of adapter and address record.
CFakeDeviceList mixedList()
{
    // SetAddresses takes the position in this list: 0 is eth0 and 3 is wlan0. eth2, at position 2,
    // gets no addresses, and the null for wlan0 is an absent description.
    CFakeDeviceList devices({{"eth0", "Adapter A"}, {"eth1", "IPv6 only"}, {"eth2", "No address"}, {"wlan0", nullptr}});
    devices.SetAddresses(0, {{"192.168.1.10", "255.255.255.0", "192.168.1.255"},
                             {"fe80::1", "ffff:ffff:ffff:ffff::", nullptr},
                             {"10.1.2.3", "255.0.0.0", nullptr}});
    devices.SetAddresses(1, {{"fe80::2", nullptr, nullptr}, {"2001:db8::2", nullptr, nullptr}});
    // The first record has a netmask but no address and the second an address but no netmask, so
    // only the second can give a row.
    devices.SetAddresses(3, {{nullptr, "255.255.0.0", nullptr}, {"172.16.0.5", nullptr, "172.16.255.255"}});
    return devices;
}
}

TEST(NetworkAdaptersDlg, OneRowPerIpv4AddressWithEmptyCellsForAbsentOnes)
{
    CMessageRecorder recorder;
    CFakeDeviceList devices = mixedList();
    CNetworkAdaptersDlg dialog(nullptr, &devices);
    EXPECT_TRUE(dialog.OnInitDialog());
    const std::vector<Row> expected = {
        {"Adapter A", "192.168.1.10", "255.255.255.0", "192.168.1.255"},
        {"Adapter A", "10.1.2.3", "255.0.0.0", ""},
        // Without a description the device goes by its name; a record without an address is skipped.
        {"wlan0", "172.16.0.5", "", "172.16.255.255"},
    };
    EXPECT_EQ(rowsOf(dialog.GetList()), expected);
    EXPECT_TRUE(recorder.m_texts.empty());
    // The device list was fetched once and given back once, so filling the table neither leaks it
    // nor frees it twice.
    EXPECT_EQ(devices.m_finds, 1);
    EXPECT_EQ(devices.m_frees, 1);

    const QImage adapter = SmallIcon(CNetworkAdaptersDlg::kAdapterImage).toImage();
    for (int row = 0; row < 3; ++row) {
        const QIcon icon = dialog.GetList()->item(row, 0)->icon();
        ASSERT_FALSE(icon.isNull());
        // QImage treats pictures of different formats as unequal, so the icon's picture is first
        // converted to the format of the expected one.
        EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(adapter.format()), adapter);
        EXPECT_EQ(dialog.GetList()->item(row, 1)->textAlignment(), Qt::AlignCenter);
    }
}

TEST(NetworkAdaptersDlg, ListLooksAsItShould)
{
    CMessageRecorder recorder;
    CFakeDeviceList devices = mixedList();
    CNetworkAdaptersDlg dialog(nullptr, &devices);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.windowTitle(), "Info");
    const QTableWidget* list = dialog.GetList();
    EXPECT_TRUE(list->showGrid());
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QFontMetrics fm = list->horizontalHeader()->fontMetrics();
    for (int column = 0; column < 4; ++column) {
        const QString header = QString::fromLatin1(CNetworkAdaptersDlg::kHeaders[column]);
        EXPECT_EQ(list->horizontalHeaderItem(column)->text(), header);
        // One and a half times the header's width, multiplied before the integer division: a
        // header 101 pixels wide gives 1515 / 10 = 151. The trailing blanks in the header texts
        // count towards the width.
        EXPECT_EQ(list->columnWidth(column), fm.horizontalAdvance(header) * 15 / 10);
    }
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "Device Description     ");
    EXPECT_EQ(list->horizontalHeaderItem(3)->text(), "Broadaddr       ");

    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    dialog.show();
    EXPECT_TRUE(dialog.grab().toImage().save(dir + "/network-adapters.png"));
    // A child's geometry is in its parent's coordinates, so only direct children can be compared
    // with the dialog's own rect().
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(dialog.rect().contains(child->geometry()));
}

TEST(NetworkAdaptersDlg, FailuresAreToldAndLeaveTheListEmpty)
{
    const struct { std::vector<FakeDevice> devices; const char* failure; const char* message; } cases[] = {
        {{}, "no permission to list devices", "no permission to list devices"},
        {{}, nullptr, "No Interfaces found!"},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, because the message lists are compared whole and a text
        // left from the first case would fail the second.
        CMessageRecorder recorder;
        CFakeDeviceList devices(c.devices, c.failure);
        CNetworkAdaptersDlg dialog(nullptr, &devices);
        EXPECT_FALSE(dialog.OnInitDialog()) << c.message;
        EXPECT_EQ(dialog.GetList()->rowCount(), 0);
        // The columns are set up even when no device can be listed; only the rows are missing.
        EXPECT_EQ(dialog.GetList()->columnCount(), 4);
        EXPECT_EQ(recorder.m_texts, std::vector<CString>{c.message});
        EXPECT_EQ(recorder.m_types, std::vector<UINT>{MB_OK});
    }
}

TEST(NetworkAdaptersDlg, AdaptersWithoutIpv4AddressesGiveNoRowAndNoMessage)
{
    CMessageRecorder recorder;
    CFakeDeviceList devices({{"eth1", "IPv6 only"}, {"any", nullptr}});
    devices.SetAddresses(0, {{"fe80::2", nullptr, nullptr}});
    CNetworkAdaptersDlg dialog(nullptr, &devices);
    // The result tells whether devices were found, not whether they gave rows: two devices without
    // an IPv4 address still count as success.
    EXPECT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetList()->rowCount(), 0);
    EXPECT_TRUE(recorder.m_texts.empty());
}

TEST(NetworkAdaptersDlg, RealDeviceListShowsTheMachinesIpv4Addresses)
{
    // What the system says: every IPv4 address of an interface that is up.
    std::vector<Row> expected;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // ifa_addr is null for an interface without an address, so it is tested before its family
        // is read.
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (a->ifa_flags & IFF_UP)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
            expected.push_back({QString::fromLatin1(a->ifa_name), QString::fromLatin1(text)});
        }
    }
    // The names and addresses were copied into QStrings above, so nothing in expected points into
    // this list.
    freeifaddrs(list);

    CMessageRecorder recorder;
    CNetworkAdaptersDlg dialog;
    ASSERT_TRUE(dialog.OnInitDialog()) << (recorder.m_texts.empty() ? "" : recorder.m_texts[0].GetString());
    std::vector<Row> shown;
    for (Row row : rowsOf(dialog.GetList())) {
        // The expected rows hold only name and address, so the netmask and broadcast cells are cut
        // off; with four cells no row would compare equal. The search goes one way: extra rows in
        // the dialog do not fail the test.
        row.resize(2);
        shown.push_back(row);
    }
    // The library describes ordinary interfaces not at all, so they go by name; every address is there.
    for (const Row& row : expected)
        EXPECT_NE(std::find(shown.begin(), shown.end(), row), shown.end())
            << row[0].toStdString() << " " << row[1].toStdString();
    // With nothing expected the loop above would pass without having checked a row.
    EXPECT_FALSE(expected.empty()) << "the loopback device at least has an IPv4 address";
}
