"""A concept under a triangular modifier."""

from __future__ import annotations

from quorvant.vellix.concept.modified.modified_concept import ModifiedConcept


class TriangularlyModifiedConcept(ModifiedConcept):
    """Same text and fields as its base; the class only tells the modifier kind."""
