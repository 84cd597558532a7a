// BaseLib doubly linked lists (circular, with a head node that holds no data).
#include <Library/BaseLib.h>

LIST_ENTRY *InitializeListHead(IN OUT LIST_ENTRY *ListHead) {
  ListHead->ForwardLink = ListHead;
  ListHead->BackLink = ListHead;
  return ListHead;
}

LIST_ENTRY *InsertHeadList(IN OUT LIST_ENTRY *ListHead, IN OUT LIST_ENTRY *Entry) {
  Entry->ForwardLink = ListHead->ForwardLink;
  Entry->BackLink = ListHead;
  Entry->ForwardLink->BackLink = Entry;
  ListHead->ForwardLink = Entry;
  return ListHead;
}

LIST_ENTRY *InsertTailList(IN OUT LIST_ENTRY *ListHead, IN OUT LIST_ENTRY *Entry) {
  Entry->ForwardLink = ListHead;
  Entry->BackLink = ListHead->BackLink;
  Entry->BackLink->ForwardLink = Entry;
  ListHead->BackLink = Entry;
  return ListHead;
}

LIST_ENTRY *GetFirstNode(IN CONST LIST_ENTRY *List) { return List->ForwardLink; }

LIST_ENTRY *GetNextNode(IN CONST LIST_ENTRY *, IN CONST LIST_ENTRY *Node) { return Node->ForwardLink; }

BOOLEAN IsListEmpty(IN CONST LIST_ENTRY *ListHead) { return ListHead->ForwardLink == ListHead; }

BOOLEAN IsNull(IN CONST LIST_ENTRY *List, IN CONST LIST_ENTRY *Node) { return List == Node; }

BOOLEAN IsNodeAtEnd(IN CONST LIST_ENTRY *List, IN CONST LIST_ENTRY *Node) {
  return !IsNull(List, Node) && List->BackLink == Node;
}

LIST_ENTRY *RemoveEntryList(IN CONST LIST_ENTRY *Entry) {
  Entry->ForwardLink->BackLink = Entry->BackLink;
  Entry->BackLink->ForwardLink = Entry->ForwardLink;
  return Entry->ForwardLink;
}
