// The ports' project-file sections: what a project file holds for each kind, and loading it back
// into new ports in file order.
#include <QBuffer>

#include "port_test_support.h"
#include "ports/uComPort.h"
#include "ports/uPortSections.h"
#include "ports/uUDPPort.h"
#include "project/uFileLoader.h"

namespace {

// Saves ports made by the factories as project text and loads such text into new ports, comparing
// exact bytes and field values. The fixture registers the section definitions first, since the
// factories attach them to new ports and the loader finds them by name. Both the port list and the
// FileSection pointers are static, so the fixture's destructor empties the one and clears the
// other.
class PortSectionsTest : public ::testing::Test
{
protected:
    PortSectionsTest()
    {
        RegisterPortSections(sets);
        load.PortSections = &PortFileSections;
    }
    ~PortSectionsTest() override
    {
        // Ports hold a pointer to their section in FileSet, so they are removed while the set list
        // still exists.
        TQXPort::RemoveAll();
        // The sections die with this list.
        TComPort::FileSection = nullptr;
        TUDPPort::FileSection = nullptr;
    }

    QByteArray Save()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(load.SaveProject(buffer));
        return buffer.data();
    }
    void Load(const QByteArray &text)
    {
        QByteArray data = text;
        // The buffer reads from the local copy through a pointer, so the copy has to be declared
        // first and stay alive until loading is done.
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_TRUE(load.LoadProject(buffer));
    }

    TFLSetList sets;
    // Built from sets and therefore declared after it.
    TFileLoad load{sets};
};

// Serves as input and as expected output. The last section equals an untouched serial port, so a
// bare factory call is enough to produce it.
const QByteArray Project = "QXCOMPORT\r\n"
                           "port \"/dev/ttyUSB0\"\r\n"
                           "baudrate 9600\r\n"
                           "databit 7\r\n"
                           "parity \"O\"\r\n"
                           "stopbit 2\r\n"
                           "QXUDPPORT\r\n"
                           "ip \"10.0.0.1\"\r\n"
                           "port \"16000\"\r\n"
                           "clientIp \"10.0.0.2\"\r\n"
                           "clientPort \"16001\"\r\n"
                           "QXCOMPORT\r\n"
                           "port \"COM5\"\r\n"
                           "baudrate 115200\r\n"
                           "databit 8\r\n"
                           "parity \"N\"\r\n"
                           "stopbit 0\r\n";

TEST_F(PortSectionsTest, SavesEveryPortInListOrder)
{
    TComPort *com = TComPort::Factory();
    EXPECT_EQ(com->FileSet, TComPort::FileSection);
    com->SetPortName("/dev/ttyUSB0");
    com->SetBaudrate(9600);
    com->SetDataBits(7);
    com->SetParity("O");
    com->SetStopBits(2);
    TUDPPort *udp = TUDPPort::Factory();
    udp->SetLocalIp("10.0.0.1");
    udp->SetLocalPort("16000");
    udp->SetClientIp("10.0.0.2");
    udp->SetClientPort("16001");
    // Left at its defaults: COM5, 115200, 8, N and 0 must still be written out in full.
    TComPort::Factory();
    EXPECT_EQ(Save(), Project);
}

TEST_F(PortSectionsTest, LoadingCreatesThePortsInFileOrder)
{
    Load(Project);
    // Stops the test here if ports are missing, because the lines below index the list without a
    // check of their own.
    ASSERT_EQ(TQXPort::PortCount(), 3);
    auto *com = dynamic_cast<TComPort *>(TQXPort::Ports()[0]);
    auto *udp = dynamic_cast<TUDPPort *>(TQXPort::Ports()[1]);
    auto *second = dynamic_cast<TComPort *>(TQXPort::Ports()[2]);
    // A null pointer here means a port of the wrong kind at that position, so this line verifies
    // the file order too.
    ASSERT_TRUE(com && udp && second);
    EXPECT_EQ(com->PortName, "/dev/ttyUSB0");
    EXPECT_EQ(com->Baudrate, 9600);
    EXPECT_EQ(com->DataBits, 7);
    EXPECT_EQ(com->Parity, 'O');
    EXPECT_EQ(com->StopBits, 2);
    EXPECT_EQ(udp->LocalIp, "10.0.0.1");
    EXPECT_EQ(udp->LocalPort, "16000");
    EXPECT_EQ(udp->ClientIp, "10.0.0.2");
    EXPECT_EQ(udp->ClientPort, "16001");
    EXPECT_EQ(second->PortName, "COM5");
    // Saved again, the file is the same.
    EXPECT_EQ(Save(), Project);
}

TEST_F(PortSectionsTest, ParityTakesTheFirstCharacterAndIgnoresAnEmptyText)
{
    // Three odd inputs: a parity text that is too long, an empty one, and a number with a letter
    // behind it. Only the first changes its port; the other two leave the defaults 'N' and 115200.
    Load("QXCOMPORT\r\nparity \"Even\"\r\nQXCOMPORT\r\nparity \"\"\r\nbaudrate 96x\r\n");
    ASSERT_EQ(TQXPort::PortCount(), 2);
    EXPECT_EQ(static_cast<TComPort *>(TQXPort::Ports()[0])->Parity, 'E');
    auto *second = static_cast<TComPort *>(TQXPort::Ports()[1]);
    EXPECT_EQ(second->Parity, 'N');
    EXPECT_EQ(second->Baudrate, 115200);
}

} // namespace
