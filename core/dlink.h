// The links of a two-way list whose nodes carry `prev` and `next` and
// whose ends are two pointers kept by the owner (first and last). One
// place for the pointer work of every such list: the document's objects,
// the generic lists and their registry, the owner-drawn lists.
#pragma once

#include <type_traits>

// Takes n out of the list; its own links stay as they were. An end pointer
// changes only when it names n.
template <class Node>
void dlink_remove(Node*& first, Node*& last, Node* n)
{
    if (n->prev)
        n->prev->next = n->next;
    else if (first == n)
        first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else if (last == n)
        last = n->prev;
}

// Puts n before `at`; a null `at` puts it at the end.
template <class Node>
void dlink_insert_before(Node*& first, Node*& last, Node* n, std::type_identity_t<Node>* at)
{
    n->next = at;
    n->prev = at ? at->prev : last;
    if (n->prev)
        n->prev->next = n;
    else
        first = n;
    if (at)
        at->prev = n;
    else
        last = n;
}
