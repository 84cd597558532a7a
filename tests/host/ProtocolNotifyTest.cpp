// RegisterProtocolNotify and LocateHandle(ByRegisterNotify): only installations after the registration count,
// every one of them signals, and each LocateHandle call hands out one new handle.
#include "BoardFixture.h"

#include <vector>

namespace host::test {
namespace {

struct NotifyCounter {
  int Calls = 0;
  EFI_TPL SeenTpl = 0;
  EFI_BOOT_SERVICES *Bs = nullptr;
  static VOID EFIAPI Notify(EFI_EVENT, VOID *Context) {
    auto *Self = static_cast<NotifyCounter *>(Context);
    Self->Calls++;
    Self->SeenTpl = Self->Bs->RaiseTPL(TPL_HIGH_LEVEL);
    Self->Bs->RestoreTPL(Self->SeenTpl);
  }
};

class ProtocolNotifyTest : public BoardTest {
 protected:
  const EFI_GUID Watched = TestGuid(10);
  NotifyCounter Counter{0, 0, Bs};
  EFI_EVENT Event = nullptr;
  VOID *Registration = nullptr;
  UINT32 Interfaces[8] = {};

  void Register(EFI_TPL Tpl = TPL_CALLBACK) {
    ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, Tpl, NotifyCounter::Notify, &Counter, &Event), EFI_SUCCESS);
    ASSERT_EQ(Bs->RegisterProtocolNotify(const_cast<EFI_GUID *>(&Watched), Event, &Registration), EFI_SUCCESS);
  }

  EFI_HANDLE Install(int Index, EFI_HANDLE Handle = nullptr) {
    EXPECT_EQ(Bs->InstallProtocolInterface(&Handle, const_cast<EFI_GUID *>(&Watched), EFI_NATIVE_INTERFACE,
                                           &Interfaces[Index]),
              EFI_SUCCESS);
    return Handle;
  }

  // The next handle of the registration, or NULL when LocateHandle says EFI_NOT_FOUND.
  EFI_HANDLE Next() {
    EFI_HANDLE Handle = nullptr;
    UINTN Size = sizeof(Handle);
    EFI_STATUS Status = Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, &Handle);
    EXPECT_TRUE(Status == EFI_SUCCESS || Status == EFI_NOT_FOUND);
    return Status == EFI_SUCCESS ? Handle : nullptr;
  }
};

TEST_F(ProtocolNotifyTest, EarlierInstallationsAreNeitherSignalledNorReported) {
  Install(0);
  Register();
  EXPECT_EQ(Counter.Calls, 0);
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(ProtocolNotifyTest, EachLaterInstallationSignalsAndIsHandedOutOncePerCall) {
  Install(0);
  Register();
  EFI_HANDLE First = Install(1);
  EXPECT_EQ(Counter.Calls, 1);
  EXPECT_EQ(Counter.SeenTpl, UINTN(TPL_CALLBACK));
  EFI_HANDLE Second = Install(2);
  EFI_HANDLE Third = Install(3);
  EXPECT_EQ(Counter.Calls, 3);
  EXPECT_EQ(Next(), First);
  EXPECT_EQ(Next(), Second);
  EXPECT_EQ(Next(), Third);
  EXPECT_EQ(Next(), nullptr);
  // A reinstallation counts as a new installation.
  ASSERT_EQ(Bs->ReinstallProtocolInterface(Second, const_cast<EFI_GUID *>(&Watched), &Interfaces[2], &Interfaces[4]),
            EFI_SUCCESS);
  EXPECT_EQ(Counter.Calls, 4);
  EXPECT_EQ(Next(), Second);
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(ProtocolNotifyTest, InstallationsAtRaisedTplNotifyWhenItDrops) {
  Register(TPL_CALLBACK);
  EFI_TPL Old = Bs->RaiseTPL(TPL_CALLBACK);
  Install(0);
  Install(1);
  EXPECT_EQ(Counter.Calls, 0);
  Bs->RestoreTPL(Old);
  // Two installations before the notification ran: one notification, two handles waiting in the registration.
  EXPECT_EQ(Counter.Calls, 1);
  EXPECT_NE(Next(), nullptr);
  EXPECT_NE(Next(), nullptr);
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(ProtocolNotifyTest, TooSmallABufferKeepsTheHandleForTheNextCall) {
  Register();
  EFI_HANDLE Installed = Install(0);
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, Registration, &Size, nullptr), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(Size, sizeof(EFI_HANDLE));
  EXPECT_EQ(Next(), Installed);
}

TEST_F(ProtocolNotifyTest, RegistrationsKeepTheirOwnPositions) {
  Register();
  VOID *FirstRegistration = Registration;
  EFI_HANDLE A = Install(0);
  Register();  // a second event and registration on the same GUID
  EFI_HANDLE B = Install(1);
  EXPECT_EQ(Next(), B);
  Registration = FirstRegistration;
  EXPECT_EQ(Next(), A);
  EXPECT_EQ(Next(), B);
  // LocateProtocol with a registration walks the same position.
  Install(2);
  VOID *Interface = nullptr;
  EXPECT_EQ(Bs->LocateProtocol(const_cast<EFI_GUID *>(&Watched), FirstRegistration, &Interface), EFI_SUCCESS);
  EXPECT_EQ(Interface, &Interfaces[2]);
  EXPECT_EQ(Bs->LocateProtocol(const_cast<EFI_GUID *>(&Watched), FirstRegistration, &Interface), EFI_NOT_FOUND);
}

TEST_F(ProtocolNotifyTest, ClosingTheEventEndsTheRegistration) {
  Register();
  ASSERT_EQ(Bs->CloseEvent(Event), EFI_SUCCESS);
  Install(0);
  EXPECT_EQ(Counter.Calls, 0);
  EXPECT_EQ(Board.Protocols().RegistrationCount(), 0u);
  EXPECT_EQ(Next(), nullptr);
}

TEST_F(ProtocolNotifyTest, RegisterProtocolNotifyParameterChecks) {
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, NotifyCounter::Notify, &Counter, &Event), EFI_SUCCESS);
  EFI_GUID Guid = Watched;
  EXPECT_EQ(Bs->RegisterProtocolNotify(nullptr, Event, &Registration), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->RegisterProtocolNotify(&Guid, Event, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->RegisterProtocolNotify(&Guid, nullptr, &Registration), EFI_INVALID_PARAMETER);
  UINTN Size = 0;
  EXPECT_EQ(Bs->LocateHandle(ByRegisterNotify, nullptr, nullptr, &Size, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
}  // namespace host::test
