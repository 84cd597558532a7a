// Host images in the model: each load is a fresh instance, the entry point gets its own handle with a loaded image
// protocol, and ResetSystem / Exit leave the image's own frames the way firmware would.
#include "BoardFixture.h"
#include "images/ProbeControl.h"

#include <host/DevicePath.h>

#include <fstream>
#include <iterator>

namespace host::test {
namespace {

class ImageTest : public BoardTest {
 protected:
  HOST_PROBE_CONTROL Control{};

  void SetUp() override { Board.InstallProtocol(gHostProbeControlGuid, &Control); }

  EFI_HANDLE LoadProbe() {
    EFI_HANDLE Handle = nullptr;
    EXPECT_EQ(Board.LoadImage(ProbeImagePath(), &Handle), EFI_SUCCESS);
    return Handle;
  }
};

TEST_F(ImageTest, TwoLoadsOfOneImageHaveTheirOwnGlobals) {
  Control.Action = ProbeCountStarts;
  ASSERT_EQ(Board.LoadAndStart(ProbeImagePath()), EFI_SUCCESS);
  UINT32 *FirstCounter = Control.StartCounter;
  EXPECT_EQ(Control.StartCount, 1u);

  ASSERT_EQ(Board.LoadAndStart(ProbeImagePath()), EFI_SUCCESS);
  EXPECT_EQ(Control.StartCount, 1u) << "the second instance saw the first one's module global";
  EXPECT_NE(Control.StartCounter, FirstCounter);
  EXPECT_EQ(*FirstCounter, 1u);
}

TEST_F(ImageTest, ImageHandleCarriesLoadedImageDescribingTheImage) {
  Control.Action = ProbeCountStarts;
  EFI_HANDLE Image = LoadProbe();
  EFI_LOADED_IMAGE_PROTOCOL *Loaded = nullptr;
  ASSERT_EQ(Bs->HandleProtocol(Image, &gEfiLoadedImageProtocolGuid, reinterpret_cast<VOID **>(&Loaded)),
            EFI_SUCCESS);
  EXPECT_EQ(Loaded->Revision, UINT32(EFI_LOADED_IMAGE_PROTOCOL_REVISION));
  EXPECT_EQ(Loaded->ParentHandle, Board.FirmwareImage());
  EXPECT_EQ(Loaded->SystemTable, St);
  EXPECT_EQ(Loaded->ImageCodeType, EfiBootServicesCode);
  EXPECT_EQ(Loaded->ImageDataType, EfiBootServicesData);
  ASSERT_EQ(Board.StartImage(Image), EFI_SUCCESS);
  // The module global the probe reports lives inside the image the protocol describes.
  auto Base = reinterpret_cast<uintptr_t>(Loaded->ImageBase);
  auto Counter = reinterpret_cast<uintptr_t>(Control.StartCounter);
  EXPECT_GE(Counter, Base);
  EXPECT_LT(Counter, Base + Loaded->ImageSize);
  ASSERT_NE(Loaded->FilePath, nullptr);
  auto FilePath = DevicePathFilePath(Loaded->FilePath);
  ASSERT_TRUE(FilePath.has_value());
  EXPECT_NE(FilePath->find(u"HostProbe.so"), std::u16string::npos);
}

TEST_F(ImageTest, ResetInEntryPointEndsTheBootAndIsRecorded) {
  Control.Action = ProbeResetInEntry;
  Control.ResetType = EfiResetWarm;
  Control.Status = EFI_SUCCESS;
  BootOutcome Outcome = Board.RunBoot([&] { Board.LoadAndStart(ProbeImagePath()); });
  ASSERT_TRUE(Outcome.EndedInReset());
  EXPECT_EQ(Outcome.Reset->Type, EfiResetWarm);
  EXPECT_EQ(Outcome.Reset->Status, EFI_SUCCESS);
  EXPECT_FALSE(Control.ReturnedAfterReset) << "ResetSystem returned to the driver";
  EXPECT_TRUE(Board.BootEnded());
  EXPECT_THROW(Board.LoadAndStart(ProbeImagePath()), std::logic_error);
}

TEST_F(ImageTest, StartImageOutsideRunBootIsItselfTheBoundary) {
  Control.Action = ProbeResetInEntry;
  Control.ResetType = EfiResetShutdown;
  Control.Status = EFI_DEVICE_ERROR;
  EXPECT_EQ(Board.LoadAndStart(ProbeImagePath()), EFI_ABORTED);
  ASSERT_TRUE(Board.LastReset().has_value());
  EXPECT_EQ(Board.LastReset()->Type, EfiResetShutdown);
  EXPECT_EQ(Board.LastReset()->Status, EFI_DEVICE_ERROR);
}

TEST_F(ImageTest, ResetInNotificationUnwindsThroughTheInstallThatSignalledIt) {
  Control.Action = ProbeResetOnNotify;
  Control.Protocol = TestGuid(1);
  Control.ResetType = EfiResetCold;
  ASSERT_EQ(Board.LoadAndStart(ProbeImagePath()), EFI_SUCCESS);
  EXPECT_FALSE(Board.BootEnded()) << "registering the notification must not fire it";
  UINT32 Trigger = 0;
  BootOutcome Outcome = Board.RunBoot([&] {
    Board.InstallProtocol(TestGuid(1), &Trigger);
    ADD_FAILURE() << "the boot went on after the reset";
  });
  ASSERT_TRUE(Outcome.EndedInReset());
  EXPECT_EQ(Outcome.Reset->Type, EfiResetCold);
  EXPECT_FALSE(Control.ReturnedAfterReset);
}

TEST_F(ImageTest, ExitLeavesTheEntryPointWithItsStatus) {
  Control.Action = ProbeExitInEntry;
  Control.Status = EFI_WARN_STALE_DATA;
  EXPECT_EQ(Board.LoadAndStart(ProbeImagePath()), EFI_WARN_STALE_DATA);
  EXPECT_FALSE(Control.ReturnedAfterReset) << "Exit returned to the image";
}

TEST_F(ImageTest, FailingEntryPointUnloadsTheImageAndReportsWhatPointsIntoIt) {
  Control.Action = ProbeFailLeavingInterface;
  Control.Protocol = TestGuid(2);
  Control.Status = EFI_NOT_FOUND;
  EFI_HANDLE Image = LoadProbe();
  EXPECT_EQ(Board.StartImage(Image), EFI_NOT_FOUND);
  VOID *Interface = nullptr;
  EXPECT_EQ(Bs->HandleProtocol(Image, &gEfiLoadedImageProtocolGuid, &Interface), EFI_INVALID_PARAMETER)
      << "the image handle outlived its failed entry point";
  ASSERT_EQ(Board.Violations().size(), 1u);
  EXPECT_NE(Board.Violations()[0].find("points into it"), std::string::npos);
}

TEST_F(ImageTest, StartImageRefusesAnUnknownOrStartedImage) {
  Control.Action = ProbeCountStarts;
  EFI_HANDLE Image = LoadProbe();
  EXPECT_EQ(Bs->StartImage(Image, nullptr, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Bs->StartImage(Image, nullptr, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->StartImage(Board.FirmwareImage(), nullptr, nullptr), EFI_INVALID_PARAMETER);
  // A started image without an unload function cannot be unloaded.
  EXPECT_EQ(Bs->UnloadImage(Image), EFI_UNSUPPORTED);
}

TEST_F(ImageTest, LoadImageFromBuffersByKind) {
  std::ifstream File(ProbeImagePath(), std::ios::binary);
  std::vector<uint8_t> Elf((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
  ASSERT_GT(Elf.size(), 4u);
  std::vector<uint8_t> Pe = {'M', 'Z', 0, 0, 0, 0};
  std::vector<uint8_t> Garbage = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> Carried = {'F', 'L', 'A', 'S', 'H', 0x5A};
  Board.RegisterHostImage(Carried, ProbeImagePath());

  struct Case {
    const char *Name;
    std::vector<uint8_t> *Bytes;
    EFI_STATUS Expected;
  } Cases[] = {{"host shared object", &Elf, EFI_SUCCESS},
               {"registered firmware-carried bytes", &Carried, EFI_SUCCESS},
               {"PE image the host cannot run", &Pe, EFI_UNSUPPORTED},
               {"not an image", &Garbage, EFI_LOAD_ERROR}};
  for (const Case &Each : Cases) {
    EFI_HANDLE Image = nullptr;
    EXPECT_EQ(Bs->LoadImage(FALSE, Board.FirmwareImage(), nullptr, Each.Bytes->data(), Each.Bytes->size(), &Image),
              Each.Expected)
        << Each.Name;
    if (Each.Expected == EFI_SUCCESS) {
      Control.Action = ProbeCountStarts;
      EXPECT_EQ(Board.StartImage(Image), EFI_SUCCESS) << Each.Name;
    }
  }
}

TEST_F(ImageTest, LoadImageParameterChecks) {
  EFI_HANDLE Image = nullptr;
  DevicePathBuffer Missing(DevicePathBuilder().FilePath(u"/nonexistent/Nothing.so").Bytes());
  EXPECT_EQ(Bs->LoadImage(FALSE, Board.FirmwareImage(), nullptr, nullptr, 0, &Image), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->LoadImage(FALSE, Board.FirmwareImage(), Missing.Path(), nullptr, 0, &Image), EFI_NOT_FOUND);
  EXPECT_EQ(Bs->LoadImage(FALSE, nullptr, Missing.Path(), nullptr, 0, &Image), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->LoadImage(FALSE, Board.FirmwareImage(), Missing.Path(), nullptr, 0, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(ImageTest, PoolLeftByAnImageIsChargedToIt) {
  Control.Action = ProbeLeakPool;
  Control.LeakSize = 48;
  EFI_HANDLE Image = nullptr;
  size_t Before = Board.Pool().OutstandingCount();
  ASSERT_EQ(Board.LoadAndStart(ProbeImagePath(), &Image), EFI_SUCCESS);
  EXPECT_EQ(Board.Pool().OutstandingCount(Image), 1u);
  EXPECT_EQ(Board.Pool().OutstandingBytes(Image), 48u);
  EXPECT_EQ(Board.Pool().OutstandingCount(), Before + 1);
}

}  // namespace
}  // namespace host::test
