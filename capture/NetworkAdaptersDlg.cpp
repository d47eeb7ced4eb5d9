/*
 * Builds a modal window from a dialog template and fills a four-column table with the IPv4
 * addresses of the capture devices. The constructor creates the controls once; DoModal then runs
 * OnInitDialog, which resets the table and asks the device source for its list, before the event
 * loop starts. AddRow turns the list's C strings into table items, so the device list can be freed
 * before the dialog is shown. The table is the state these steps share, and it has to exist before
 * OnInitDialog runs.
 */
#include "capture/NetworkAdaptersDlg.h"

#include "capture/DeviceListSource.h"
#include "decode/ProtocolNames.h"
#include "framework/MessageBox.h"
#include "framework/ui/Gdi.h"
#include "res/analyser/Artwork.h"
#include "res/analyser/DialogTemplates.h"
#include "res/analyser/resource.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {
// The dotted text of an IPv4 socket address, or null when there is none.
const char* ipv4Text(const sockaddr* address)
{
    if (!address || address->sa_family != AF_INET)
        return nullptr;
    // The generic address is copied into a sockaddr_in rather than cast, which avoids alignment
    // and aliasing trouble. The family test above comes first because the bytes mean an IPv4
    // address only for AF_INET.
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    return AddressToText(in.sin_addr.s_addr);
}
}

CNetworkAdaptersDlg::CNetworkAdaptersDlg(QWidget* parent, CDeviceListSource* source)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_pSource(source ? source : &CDeviceListSource::Library())
{
    const CDialogTemplate& tpl = NetworkAdaptersTemplate();
    setWindowTitle(QString::fromLocal8Bit(tpl.caption));
    setModal(true);
    // Template coordinates are in dialog units; converting them with the dialog's font lets the
    // layout grow with the text.
    const CDialogUnits du(font());
    setFixedSize(du.X(tpl.cx), du.Y(tpl.cy));
    // An item that is neither a group nor the adapter list becomes a default button that accepts
    // the dialog. The template must contain IDC_ADAPTER_LIST, since m_list is used after the loop.
    for (const CDialogItem& item : tpl.items) {
        const QRect rect = du.Rect(item.x, item.y, item.cx, item.cy);
        if (std::string_view(item.kind) == "group") {
            (new QGroupBox(this))->setGeometry(rect);
        } else if (item.id == IDC_ADAPTER_LIST) {
            m_list = new QTableWidget(this);
            m_list->setGeometry(rect);
        } else {
            auto* button = new QPushButton(QString::fromLocal8Bit(item.text), this);
            button->setGeometry(rect);
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
        }
    }
    // Groups come first in the template; the list lies over its group's frame.
    m_list->raise();
}

bool CNetworkAdaptersDlg::OnInitDialog()
{
    // A report list with grid lines and full-row selection; rows carry the adapter picture.
    m_list->clear();
    // In Qt, clear() empties the cells and headers but keeps the dimensions. Dropping the rows
    // here stops a second opening from adding to the first one's rows.
    m_list->setRowCount(0);
    m_list->setColumnCount(4);
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->setIconSize(QSize(16, 16));
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows follow the font but leave room for the 16-pixel icon: a font height of 12 gives max(16,
    // 18) = 18, a height of 20 gives 24.
    m_list->verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    const QFontMetrics fm = m_list->horizontalHeader()->fontMetrics();
    for (int column = 0; column < 4; ++column) {
        auto* header = new QTableWidgetItem(QString::fromLatin1(kHeaders[column]));
        header->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        m_list->setHorizontalHeaderItem(column, header);
        // Multiplying before dividing keeps the half in integer arithmetic: a header text 90
        // pixels wide gives 90 * 15 / 10 = 135.
        m_list->setColumnWidth(column, fm.horizontalAdvance(QString::fromLatin1(kHeaders[column])) * 15 / 10);
    }

    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* devices = nullptr;
    if (m_pSource->FindAllDevs(&devices, errbuf) == -1) {
        AfxMessageBox(errbuf, MB_OK);
        return false;
    }
    // Counts devices, not rows: a device with no IPv4 address adds no row, yet it still prevents
    // the "No Interfaces found!" message.
    int interfaces = 0;
    for (const pcap_if_t* device = devices; device; device = device->next) {
        ++interfaces;
        // As in the adapter list: an interface the library does not describe goes by its device name.
        const char* description = device->description && *device->description ? device->description : device->name;
        // A device with two IPv4 addresses gives two rows with the same description.
        for (const pcap_addr_t* address = device->addresses; address; address = address->next) {
            if (!address->addr || address->addr->sa_family != AF_INET)
                continue;
            // AddressToText's buffers outlive these three calls.
            AddRow(description, ipv4Text(address->addr), ipv4Text(address->netmask), ipv4Text(address->broadaddr));
        }
    }
    // The description and address pointers lead into this list, so it is freed after the last
    // AddRow.
    m_pSource->FreeAllDevs(devices);
    if (interfaces == 0) {
        AfxMessageBox("No Interfaces found!", MB_OK);
        return false;
    }
    return true;
}

void CNetworkAdaptersDlg::AddRow(const char* description, const char* address, const char* mask,
                                 const char* broadcast)
{
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    auto* first = new QTableWidgetItem(QIcon(SmallIcon(kAdapterImage)), QString::fromLocal8Bit(description));
    first->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setItem(row, 0, first);
    // In column order, shifted by one because column 0 holds the description.
    const char* texts[3] = {address, mask, broadcast};
    for (int column = 1; column < 4; ++column) {
        // An absent address leaves its cell empty.
        auto* item = new QTableWidgetItem(texts[column - 1] ? QString::fromLatin1(texts[column - 1]) : QString());
        item->setTextAlignment(Qt::AlignCenter);
        m_list->setItem(row, column, item);
    }
}

int CNetworkAdaptersDlg::DoModal()
{
    OnInitDialog();
    // The button accepts the dialog and gives IDOK; closing it from the title bar gives IDCANCEL.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
