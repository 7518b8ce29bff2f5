// The few interfaces of the system's toast notifications that the library uses, declared from
// their documented identifiers and method order (MinGW-w64's headers lack them). Slots that are
// not used take untyped pointers.
#pragma once

#include <windows.h>

#include <eventtoken.h>
#include <hstring.h>
#include <inspectable.h>
#include <unknwn.h>

namespace interfaces {

// Requested together with the manager class's activation factory; the notifier is created through
// the interface it yields.
constexpr GUID iidToastNotificationManagerStatics = {
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
// Queried from the first statics interface. Initialisation carries on if this is refused, and
// removal then hides the kept toasts one by one.
constexpr GUID iidToastNotificationManagerStatics2 = {
    0x7ab93c52, 0x0e48, 0x4750, {0xba, 0x9d, 0x1a, 0x41, 0x13, 0x98, 0x18, 0x47}};
constexpr GUID iidToastNotifier = {0x75927b93, 0x03f3, 0x41ec, {0x91, 0xd3, 0x6e, 0x5b, 0xac, 0x1b, 0x38, 0xe7}};
// Requested with the activation factory of the ToastNotification class, which builds a toast from
// a loaded XML document.
constexpr GUID iidToastNotificationFactory = {
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
constexpr GUID iidToastNotification = {
    0x997e2675, 0x059e, 0x4e60, {0x8b, 0x06, 0x17, 0x60, 0x91, 0x7c, 0x8b, 0x80}};
// Queried on each new toast to set its tag and group. A refusal does not stop the toast from being
// shown.
constexpr GUID iidToastNotification2 = {
    0x9dfb9fd1, 0x143a, 0x490e, {0x90, 0xbf, 0xb9, 0xfb, 0xa7, 0x13, 0x2d, 0xe7}};
constexpr GUID iidToastNotificationHistory = {
    0x5caddc63, 0x01d3, 0x4c97, {0x98, 0x6f, 0x05, 0x33, 0x48, 0x3f, 0xee, 0x14}};
// This and the next identifier are queried on the same document object: the XML is loaded through
// IXmlDocumentIO, then the object is handed to the toast factory as IXmlDocument.
constexpr GUID iidXmlDocument = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr GUID iidXmlDocumentIO = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
// TypedEventHandler<ToastNotification, Object>: the toast's Activated event.
constexpr GUID iidGestionnaireActivation = {
    0xab54de2d, 0x97d9, 0x5528, {0xb6, 0xad, 0x10, 0x5a, 0xfe, 0x15, 0x65, 0x30}};
constexpr GUID iidNotificationActivationCallback = {
    0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};
// A marker without methods of its own. Activation answers it with its ordinary pointer, which
// tells COM that the handler may be called directly from any apartment.
constexpr GUID iidAgileObject = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

// Its own methods are not declared, so nothing beyond those of IInspectable can be called through
// this type.
struct IXmlDocument : IInspectable {}; // only handed over

struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, void* reglages) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(void* fichier, void** operation) = 0;
};

// Declared ahead because the handler's Invoke names the toast, while the toast's add_Activated
// names the handler.
struct IToastNotification;

// Windows Runtime delegates derive from IUnknown, not IInspectable, so Invoke is slot 3, right
// after Release. Another base would shift it and the system would call the wrong entry.
struct IGestionnaireActivation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* emetteur, IInspectable* arguments) = 0;
};

// Calls go by position in the virtual table, so unused methods must stay. IInspectable fills slots
// 0 to 5, get_Content is 6 and add_Activated is 11; removing one line above it would make the call
// land on another method.
struct IToastNotification : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** contenu) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(void* valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(void** valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Dismissed(void* gestionnaire, EventRegistrationToken* jeton) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken jeton) = 0;
  // The toast holds its own reference to the handler, which is why _afficher can release its
  // reference straight after this call.
  virtual HRESULT STDMETHODCALLTYPE add_Activated(IGestionnaireActivation* gestionnaire,
                                                  EventRegistrationToken* jeton) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken jeton) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Failed(void* gestionnaire, EventRegistrationToken* jeton) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken jeton) = 0;
};

// A separate interface of the toast object, not an extension of IToastNotification: reach it with
// QueryInterface, never with a cast.
struct IToastNotification2 : IInspectable {
  // Tag and group together identify a toast. Id 42 becomes tag "42" in group "tenzal", so a second
  // toast with id 42 replaces the first.
  virtual HRESULT STDMETHODCALLTYPE put_Tag(HSTRING valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Tag(HSTRING* valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Group(HSTRING valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Group(HSTRING* valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_SuppressPopup(boolean valeur) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SuppressPopup(boolean* valeur) = 0;
};

struct IToastNotificationFactory : IInspectable {
  // The new toast arrives with a reference that the caller must release; Ref does so in _afficher.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* contenu, IToastNotification** toast) = 0;
};

struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) = 0;
  // Serves as the fallback in _retirerTout when the history is absent or cannot be cleared.
  virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Setting(int* reglage) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSchedule(void* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(void* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(void** liste) = 0;
};

struct IToastNotificationHistory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING groupe) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING groupe, HSTRING application) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING etiquette, HSTRING groupe, HSTRING application) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING etiquette, HSTRING groupe) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(HSTRING etiquette) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  // Slot 12, after six unused methods that hold its place. It takes the application's id
  // explicitly, as an unpackaged application has no package identity to supply it.
  virtual HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING application) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notificateur) = 0;
  // The id passed here is the user model id that _inscrire has written to the registry beforehand.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING application, IToastNotifier** notificateur) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int modele, IXmlDocument** contenu) = 0;
};

struct IToastNotificationManagerStatics2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** historique) = 0;
};

// A key and value typed in a toast's input (none in ours).
struct DonneeSaisie {
  // The system fills these records, so the order and types of the two fields are part of the
  // binary interface.
  LPCWSTR cle;
  LPCWSTR valeur;
};

// What the system calls, through the activator class registered for the application, when a
// toast is clicked (also from the action centre).
struct INotificationActivationCallback : IUnknown {
  // Activateur forwards just the arguments string as the click's payload and ignores the model id,
  // the inputs and their count.
  virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR idModele, LPCWSTR arguments, const DonneeSaisie* donnees,
                                             ULONG nombre) = 0;
};

} // namespace interfaces
