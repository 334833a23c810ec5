// A contact row dragged onto a folder carries its key under this type.
export const CONTACT_DRAG_TYPE = 'application/x-lumora-contact';
